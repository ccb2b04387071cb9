"""Job files of the older structure-file module against numpy.

Runs legacy_job_files_tool. The pattern ranges are recomputed with numpy in
single precision (4 s formed in float32, times pi in double)."""
import numpy as np
import pytest

f32 = np.float32


def job(tool, tmp_path, lines, first=1, last=None):
    path = tmp_path / "job.vtl"
    path.write_text("".join(line + "\n" for line in lines))
    out = tool("legacy_job_files_tool", "job", path, first,
               len(lines) if last is None else last)
    rec = {"patterns": [], "phases": []}
    for line in out.splitlines():
        key, _, rest = line.partition(" ")
        if key == "pattern":
            num, _, rest = rest.partition(" ")
            kind, _, rest = rest.partition("|")
            words = rest.split()
            p = {"kind": kind}
            k = 0
            while k < len(words):
                name = words[k]
                if name in ("ratio", "c1", "c2"):
                    p[name] = float(words[k + 1])
                    k += 2
                else:
                    p[name] = (float(words[k + 1]), float(words[k + 2]))
                    k += 3
            rec["patterns"].append(p)
        elif key == "phase":
            rec["phases"].append(rest.partition(" ")[2][:-1])
        elif key == "counts":
            rec["counts"] = tuple(int(x) for x in rest.split())
    return rec


def four_pi(s):
    return f32(np.float64(f32(4) * f32(s)) * np.pi)


def angle_ranges(a, b, d, e):
    s_low = f32(np.sin(np.deg2rad(f32(d) / f32(2)), dtype=np.float32)) / f32(a)
    s_high = f32(np.sin(np.deg2rad(f32(e) / f32(2)), dtype=np.float32)) / f32(b)
    with np.errstate(divide="ignore"):
        d_range = (f32(0.5) / s_high, f32(0.5) / s_low)
    return {"sinthl": (s_low, s_high), "q": (four_pi(s_low), four_pi(s_high)),
            "d": d_range}


def close(got, want, rel=2e-6):
    for g, w in zip(got, want):
        if np.isinf(w):
            assert g == w
        else:
            assert g == pytest.approx(float(w), rel=rel, abs=1e-12)


@pytest.mark.parametrize("line,a,b,tt", [
    (None, 1.5405, 1.5405, (0, 120)),
    ("PATT_1 XRAY_2THE", 1.5405, 1.5405, (0, 120)),
    ("PATT_1 XRAY_2THE 1.5406 1.5444 0.5 10 150", 1.5406, 1.5444, (10, 150)),
    ("  patt_1 neut_sxta 0.84 0 0 5 100", 0.84, 0.84, (5, 100)),
])
def test_angle_dispersive_ranges(tool, tmp_path, line, a, b, tt):
    rec = job(tool, tmp_path, ["cell 5 5 5 90 90 90"] + ([line] if line else []))
    p = rec["patterns"][0]
    want = angle_ranges(a, b, *tt)
    for key in ("sinthl", "q", "d"):
        close(p[key], want[key])
    assert p["wave"] == pytest.approx((a, b), rel=1e-7)
    assert p["tth"] == tt


def test_the_part_numbers(tool, tmp_path):
    # the default pattern and the XRAY_2THE pattern of the job-file description
    rec = job(tool, tmp_path, ["x"])
    p = rec["patterns"][0]
    close(p["sinthl"], (0, 0.5621716))
    close(p["q"], (0, 7.064457))
    close(p["d"], (0.8894081, np.inf))
    rec = job(tool, tmp_path, ["PATT_1 XRAY_2THE 1.5406 1.5444 0.5 10 150"])
    p = rec["patterns"][0]
    close(p["sinthl"], (0.0565726, 0.6254376))
    close(p["d"], (0.7994403, 8.8382006))
    close(p["q"], (0.7109123, 7.859481))


def tof_d(a, b, t):
    """The d of a time of flight: the positive root of b d^2 + a d - t."""
    if abs(b) <= 1e-6:
        return f32(t) / f32(a)
    roots = np.roots([b, a, -t])
    return min(r.real for r in roots if r.real > 0 and abs(r.imag) < 1e-9)


@pytest.mark.parametrize("a,b,c,d", [
    (5000.0, 2.0, 1000.0, 9000.0),
    (5000.0, -1.5, 2000.0, 15000.0),
    (4000.0, 0.0, 1000.0, 12000.0),
    (0.0, 0.0, 1500.0, 1000.0),   # defaults: a 1000, max twice the min
])
def test_time_of_flight_ranges(tool, tmp_path, a, b, c, d):
    rec = job(tool, tmp_path, [f"PATT_1 NEUT_TOF {a} {b} {c} {d}"])
    p = rec["patterns"][0]
    a_used = a if a > 1e-6 else 1000.0
    d_used = d if d > c else 2 * abs(c)
    assert p["kind"] == "NEUT_TOF"
    assert p["tof"] == (c, d_used)
    assert p["c1"] == a_used and p["c2"] == b
    d_low, d_high = tof_d(a_used, b, c), tof_d(a_used, b, d_used)
    # the d range solves the conversion at both ends
    for t, dd in zip((c, d_used), p["d"]):
        assert a_used * dd + b * dd * dd == pytest.approx(t, rel=1e-5)
    close(p["d"], (d_low, d_high), rel=1e-5)
    s = (f32(0.5) / f32(p["d"][1]), f32(0.5) / f32(p["d"][0]))
    close(p["sinthl"], s)
    close(p["q"], (four_pi(s[0]), four_pi(s[1])))


@pytest.mark.parametrize("line,a,c,d", [
    ("PATT_1 XRAY_ENER", 12.4, 0.0, 0.0),
    ("PATT_1 XRAY_ENER 12.398 0 5 40", 12.398, 5.0, 40.0),
])
def test_energy_ranges(tool, tmp_path, line, a, c, d):
    p = job(tool, tmp_path, [line])["patterns"][0]
    assert p["c1"] == pytest.approx(a, rel=1e-7) and p["c2"] == 0
    assert p["energy"] == (c, d)
    cc = f32(c) if c > 1e-5 else f32(0.01)
    dd = f32(d) if d > 1e-5 else f32(2)
    close(p["d"], (f32(a) / dd, f32(a) / cc))
    close(p["sinthl"], (f32(0.5) / (f32(a) / cc), f32(0.5) / (f32(a) / dd)))
    close(p["q"], (four_pi(p["sinthl"][0]), four_pi(p["sinthl"][1])))


def test_phases_of_a_range(tool, tmp_path):
    lines = ["TITLE job", "PHASE_1 iron", "cell 2.8 2.8 2.8 90 90 90",
             "PHASE_2 oxide", "cell 5 5 5 90 90 90"]
    # the range of phase 1 ends on the next "phase_" line: two names
    rec = job(tool, tmp_path, lines, 2, 4)
    assert rec["counts"] == (2, 1, 0)
    assert rec["phases"] == [" iron", " oxide"]
    rec = job(tool, tmp_path, lines, 4, 5)
    assert rec["phases"] == [" oxide"]
