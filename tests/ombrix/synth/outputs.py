"""Readers of what an Ombrix run leaves in its folder, and the comparison of a
run with the truth of its dataset."""
import json
import os
import re


from . import truth as truth_mod

SUMMARY_LABELS = {
    "Number of total reflections": "total",
    "Number of integrated reflections": "integrated",
    "Number of strong reflections": "strong",
    "Number of weak reflections": "weak",
    "Number of edge reflections": "edge",
    "Number of integrations aborted": "failed",
}


def read_summary(stdout):
    out = {}
    for line in stdout.splitlines():
        for label, key in SUMMARY_LABELS.items():
            if line.strip().startswith(label):
                out[key] = int(line.split(":")[-1])
    return out


def read_hkl(path):
    """Rows of a .hkl file: h k l, I, sigma, phase, domain, z x frame (zero-based), code, S/W."""
    rows = []
    with open(path) as f:
        for line in f:
            if not line.strip():
                continue
            tail = line[81:].split()
            rows.append({"hkl": (float(line[0:8]), float(line[8:16]), float(line[16:24])),
                         "I": float(line[24:32]), "sigma": float(line[32:40]),
                         "phase": int(line[40:44]), "domain": int(line[44:48]),
                         "z": float(line[48:58]), "x": float(line[59:69]), "frame": float(line[70:80]),
                         "code": tail[0], "flag": tail[-1]})
    return rows


def read_qev(path):
    rows = []
    with open(path) as f:
        for line in f:
            if not line.strip():
                continue
            line = line.rstrip("\n")
            vals = [float(line[i:i + 8]) for i in range(0, 72, 8)]
            # the file code, then the intensity and sigma, set apart by blanks
            # (written wider than F8.2 where that field does not hold them)
            code, i, sigma = line[73:].split()
            rows.append({"hkl": tuple(vals[:3]), "six": vals[3:9], "code": code, "I": float(i), "sigma": float(sigma)})
    return rows


def read_boxes(path):
    """Rows of a .bxp or .bxb file: (z_i, z_f, x_i, x_f, f_i, f_f) zero-based, and h k l."""
    rows = []
    with open(path) as f:
        next(f)
        for line in f:
            if line.strip():
                v = line.split()
                rows.append((tuple(int(a) for a in v[:6]), tuple(float(a) for a in v[6:9])))
    return rows


def read_mask(path):
    """Cells (z, x, frame; one-based) of a .msk file."""
    cells = set()
    with open(path) as f:
        assert f.readline().rstrip() == "OMBRIX Mask"
        for line in f:
            v = [int(a) for a in line.split()]
            if not v:
                continue
            frame, z, runs = v[0], v[1], v[2:]
            for a, b in zip(runs[0::2], runs[1::2]):
                for x in range(a, b):
                    cells.add((z + 1, x + 1, frame + 1))
    return cells


def read_library(path):
    """Per slot (i, j): npeaks, slot box and the peaks' sizes and S/N."""
    with open(path) as f:
        lines = f.read().splitlines()
    g0, gs, ng = lines[0].split()
    n0, ns, nn = lines[1].split()
    ng, nn = int(ng), int(nn)
    slots = {}
    k = 2
    for i in range(1, ng + 1):
        for j in range(1, nn + 1):
            head = lines[k].split()
            box = tuple(int(v) for v in lines[k + 1].split()[1:4])
            peaks = [lines[k + 2 + p].split() for p in range(5)]
            slots[(i, j)] = {"npeaks": int(head[3]), "box": box,
                             "peaks": [(tuple(int(v) for v in p[:3]), float(p[3])) for p in peaks]}
            k += 7
    return slots


REPORT_PEAK = re.compile(r"Number of peak points\s+:\s*(\d+)")
REPORT_BG = re.compile(r"Number of background points\s+:\s*(\d+)")
REPORT_I = re.compile(r"Integrated intensity\s+:\s*(\S+)\s*\+-\s*(\S+)")
REPORT_HEAD = re.compile(r"STARTED REFLECTION NO.\s*\d+\s*#+\s*HKL =\s*(\S+)\s+(\S+)\s+(\S+)\s+PHASE =\s*(\d+)\s+DOMAIN =\s*(\d+)")


def read_integration_report(path):
    """Per reflection heading (h k l, phase, domain): Np, Nb, I, sigma of the integration report."""
    out = {}
    cur = None
    with open(path) as f:
        for line in f:
            m = REPORT_HEAD.search(line)
            if m:
                cur = key_of(m.group(1, 2, 3), m.group(4), m.group(5))
                out[cur] = {}
                continue
            if cur is None:
                continue
            for key, rx in (("Np", REPORT_PEAK), ("Nb", REPORT_BG)):
                m = rx.search(line)
                if m:
                    out[cur][key] = int(m.group(1))
            m = REPORT_I.search(line)
            if m:
                out[cur]["I"], out[cur]["sigma"] = float(m.group(1)), float(m.group(2))
    return out


def key_of(hkl, phase, domain):
    return (tuple(round(float(v), 3) for v in hkl), int(phase), int(domain))


def read_markers(path):
    """Rows of a marker file: h k l, z x (zero-based), frame, phase, domain."""
    rows = []
    with open(path) as f:
        next(f)
        for line in f:
            if line.strip():
                rows.append({"hkl": (float(line[1:9]), float(line[9:17]), float(line[17:25])),
                             "z": float(line[25:35]), "x": float(line[35:45]), "frame": int(line[45:55]),
                             "phase": int(line[75:85]), "domain": int(line[85:95])})
    return rows


def compare(folder, stdout, *, use_library=True, weak_box=None, job=None):
    """Compares a finished run in folder with its truth.json.

    Returns (agree, total, problems, summary): the number of result lines that
    agree with the truth, the number the truth expects, a list of texts naming
    each disagreement, and the summary the run printed."""
    with open(os.path.join(folder, "truth.json")) as f:
        t = json.load(f)
    per_scan, want, _ = truth_mod.expected(t, use_library=use_library, weak_box=weak_box)
    got_summary = read_summary(stdout)
    problems = []
    if got_summary != want:
        problems.append(f"summary {got_summary} differs from the truth {want}")
    hkl_path = os.path.join(folder, (job or t["job"]) + ".hkl")
    rows = read_hkl(hkl_path) if os.path.exists(hkl_path) else []
    by_key = {}
    for r in rows:
        by_key.setdefault((r["code"], key_of(r["hkl"], r["phase"], r["domain"])), []).append(r)
    agree = total = 0
    for sc, exp in zip(t["scans"], per_scan):
        code = os.path.splitext(sc["file"])[0]
        for r, e in zip(sc["reflections"], exp):
            k = (code, key_of(r["hkl"], r["phase"], r["domain"]))
            lines = by_key.pop(k, [])
            if not e["integrated"]:
                if lines:
                    problems.append(f"{code} {k[1]}: written to .hkl but expected {'EDGE' if e['edge'] else 'overlap'}")
                continue
            total += 1
            if len(lines) != 1:
                problems.append(f"{code} {k[1]}: {len(lines)} lines in .hkl, expected 1")
                continue
            line = lines[0]
            norm = e["I"] * e["F"]
            want_i = norm if norm > 0 else 0.0
            bad = []
            if abs(line["I"] - want_i) > max(1e-4 * abs(want_i), 0.006):
                bad.append(f"I {line['I']} vs {want_i:.3f}")
            for axis in ("z", "x", "frame"):
                if abs(line[axis] - (r[axis] - 1)) > 0.01:
                    bad.append(f"{axis} {line[axis]} vs {r[axis] - 1:.3f}")
            if line["flag"] != ("S" if e["strong"] else "W"):
                bad.append(f"flag {line['flag']}")
            if bad:
                problems.append(f"{code} {k[1]}: " + ", ".join(bad))
            else:
                agree += 1
    for (code, k), lines in by_key.items():
        problems.append(f"{code} {k}: in .hkl but not in the truth")
    return agree, total, problems, got_summary
