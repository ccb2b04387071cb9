"""Command line of the generator (run with PYTHONPATH=tests/ombrix):

  /usr/bin/python3 -m synth generate --inputs examples --out DIR [--seed N]
      copies the job, instrument and crystal files of the inputs folder into
      DIR and makes the scans the job names, with truth.json beside them;
  /usr/bin/python3 -m synth check --dir DIR --stdout FILE
      compares a finished Ombrix run in DIR (its printed output in FILE) with
      the truth; exit status 0 only when every reflection and count agrees.
"""
import argparse
import glob
import os
import sys

import numpy as np

from . import crystal, dataset, model, outputs


def _lines(path):
    with open(path) as f:
        return [l.rstrip("\n") for l in f]


def read_instrument(path):
    out = {"omega_offset": 0.0}
    lines = _lines(path)
    for n, line in enumerate(lines):
        w = line.split()
        if not w or w[0].startswith(("!", "#")):
            continue
        key = w[0].upper()
        if key == "DIST_DET":
            out["dist"] = float(w[1])
        elif key == "WAVE":
            out["wave"] = float(w[1])
        elif key == "DIM_XZP":
            out["nx"], out["nz"] = int(w[3]), int(w[4])
        elif key == "GAPS_CA_AN":
            out["gap_x"], out["gap_z"] = float(w[1]), float(w[2])
        elif key == "NAME":
            out["name"] = w[1]
        elif key == "ANG_LIMITS":
            for row in lines[n + 1:n + 6]:
                r = row.split()
                if r and r[0].lower() == "omega":
                    out["omega_offset"] = float(r[3])
    return out


def read_crystal(path):
    lines = _lines(path)
    ubs, kvecs, qco, group = [], [], [], "P 1"
    for n, line in enumerate(lines):
        w = line.split()
        if not w:
            continue
        key = w[0].lower()
        if key == "ubmat":
            ubs.append(np.array([[float(v) for v in lines[n + i].split()[:3]] for i in (1, 2, 3)]))
        elif key == "generator":
            text = "".join(w[2:]).lower()
            group = next(g for g, gens in crystal.GENERATORS.items() if gens == text)
        elif key == "kvec":
            kvecs.append(tuple(float(v) for v in w[1:4]))
        elif key == "qcoeff":
            qco.append(tuple(int(v) for v in w[1:1 + len(kvecs)]))
    ubs = [files_f32(u) for u in ubs]
    cell = model.cell_from_ub(ubs[0])
    return crystal.Phase(cell=cell, ubs=ubs, group=group, kvecs=kvecs, qcoeffs=qco)


def files_f32(u):
    return np.asarray(u, dtype=np.float32).astype(float)


def read_job(path):
    out = {"srang": (0.0, 1.0), "scans": []}
    lines = _lines(path)
    for n, line in enumerate(lines):
        w = line.split()
        if not w:
            continue
        key = w[0].lower()
        if key == "srang":
            out["srang"] = (float(w[1]), float(w[2]))
        elif key == "scans":
            out["scans"] = [lines[n + 1 + i].split()[0] for i in range(int(w[1]))]
        elif key in ("instrument_file", "crystal_file"):
            out[key] = line.split(None, 1)[1].strip()
    return out


def generate(args):
    jobs = glob.glob(os.path.join(args.inputs, "*.vtl"))
    if len(jobs) != 1:
        sys.exit(f"synth: expected one job file in {args.inputs}")
    job = read_job(jobs[0])
    ins_path = os.path.join(args.inputs, job["instrument_file"])
    cry_path = os.path.join(args.inputs, job["crystal_file"])
    ins = read_instrument(ins_path)
    phase = read_crystal(cry_path)
    spec = dataset.Spec(seed=args.seed, nscans=len(job["scans"]), nx=ins["nx"], nz=ins["nz"],
                        dist=ins["dist"], gap_x=ins["gap_x"], gap_z=ins["gap_z"], wave=ins["wave"],
                        cell=phase.cell, group=phase.group, srang=job["srang"],
                        nframes=args.frames, min_blocks=args.min_blocks)
    ds = dataset.build(spec, phases=[phase])
    name = os.path.splitext(os.path.basename(jobs[0]))[0]
    truth = dataset.write(ds, args.out, job=name, omega_offset=ins["omega_offset"],
                          instrument_name=ins.get("name", "SYNTH"), scan_names=job["scans"],
                          inputs={"job": jobs[0], "instrument": ins_path, "crystal": cry_path})
    n = sum(len(s["reflections"]) for s in truth["scans"])
    print(f"synth: {len(truth['scans'])} scans with {n} reflections written to {args.out}")


def check(args):
    with open(args.stdout) as f:
        text = f.read()
    agree, total, problems, summary = outputs.compare(args.dir, text)
    labels = [("total", "reflections"), ("integrated", "integrated"), ("strong", "strong"),
              ("weak", "weak"), ("edge", "edge"), ("failed", "aborted")]
    print("summary: " + ", ".join(f"{summary.get(k, '?')} {lab}" for k, lab in labels))
    print(f"{agree} of {total} integrated reflections agree with the known truth")
    for p in problems[:20]:
        print("  disagreement: " + p)
    if len(problems) > 20:
        print(f"  ... and {len(problems) - 20} more")
    sys.exit(0 if not problems and total > 0 else 1)


def main():
    p = argparse.ArgumentParser(prog="synth")
    sub = p.add_subparsers(dest="cmd", required=True)
    g = sub.add_parser("generate")
    g.add_argument("--inputs", required=True)
    g.add_argument("--out", required=True)
    g.add_argument("--seed", type=int, default=1)
    g.add_argument("--frames", type=int, default=100)
    g.add_argument("--min-blocks", type=int, default=6)
    c = sub.add_parser("check")
    c.add_argument("--dir", required=True)
    c.add_argument("--stdout", required=True)
    args = p.parse_args()
    generate(args) if args.cmd == "generate" else check(args)


main()
