"""Job files of the older structure-file module against numpy, gemmi and
cctbx.

Runs legacy_job_files_tool. The pattern ranges are recomputed with numpy in
single precision (4 s formed in float32, times pi in double); groups built
from operator lines are compared with gemmi's closure of the same operators,
site multiplicities with gemmi's special positions and betas with cctbx's
u_cif_as_u_star. Structures written by Write_VTL are read back."""
import math

import gemmi
import numpy as np
import pytest
from cctbx import adptbx, uctbx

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


# ---------------------------------------------------------------------------
# Crystal structures of job files


def parse_structure(out):
    rec = {"ops": [], "atoms": []}
    for line in out.splitlines():
        key, _, rest = line.partition(" ")
        if key == "error":
            flag, _, msg = rest.partition(" ")
            rec["error"], rec["msg"] = flag == "1", msg[:-1]
        elif key == "cell":
            w = rest.split()
            rec["cell"] = {w[k]: tuple(float(x) for x in w[k + 1:k + 4])
                           for k in range(0, len(w), 4)}
        elif key == "group":
            num, multip, symb = rest.split(" ", 2)
            rec["group"] = (int(num), int(multip), symb[:-1])
        elif key == "op":
            rec["ops"].append(rest)
        elif key == "atom":
            parts = rest.split("|")
            a = {"label": parts[0], "chem": parts[1], "sfac": parts[2],
                 "u_type": parts[3], "th_type": parts[4]}
            w = parts[5].split()
            k = 0
            while k < len(w):
                name = w[k]
                n = {"x": 3, "sx": 3, "biso": 2, "occ": 2, "mult": 1,
                     "charge": 1, "moment": 1, "u": 6, "su": 6}[name]
                vals = [float(x) for x in w[k + 1:k + 1 + n]]
                a[name] = vals[0] if n == 1 else tuple(vals)
                k += n + 1
            rec["atoms"].append(a)
    return rec


def structure(tool, tmp_path, lines, phase=1, write=None):
    path = tmp_path / "structure.vtl"
    path.write_text("".join(line + "\n" for line in lines))
    if write:
        return parse_structure(tool("legacy_job_files_tool", "write", path, write, phase))
    return parse_structure(tool("legacy_job_files_tool", "vtl", path, phase))


def op_set(triplets):
    return {gemmi.Op(t).wrap().triplet() for t in triplets}


@pytest.mark.parametrize("lines,mode", [
    (["gen -x,-y,z", "gen x,-y,-z"], "gen"),
    # (the C vector beside the three-fold implies more centring vectors, which
    # gemmi's closure leaves out: test_legacy_implied_centring.py)
    (["GEN -y,x-y,z", "  gen -x,-y,-z", "gen x,y,z+1/2"], "gen"),
    (["gen -x,y+1/2,-z+1/2", "gen -x,-y,-z", "symm x,y,z"], "gen"),
    (["symm x,y,z", "symm -x,-y,z", "SYMM x+1/2,y+1/2,z", "symm -x+1/2,-y+1/2,z"], "fix"),
])
def test_groups_from_operator_lines(tool, tmp_path, lines, mode):
    rec = structure(tool, tmp_path, ["cell 5 5 7 90 90 90"] + lines + ["ATOM Fe1 Fe 0.1 0.2 0.3"])
    assert not rec["error"], rec["msg"]
    prefix = "gen" if mode == "gen" else "symm"
    given = [l.strip()[len(prefix):].strip() for l in lines if l.strip().lower().startswith(prefix)]
    ops = gemmi.GroupOps([gemmi.Op("x,y,z")] + [gemmi.Op(t) for t in given])
    ops.add_missing_elements()
    want = {op.wrap().triplet() for op in ops}
    assert op_set(rec["ops"]) == want
    assert rec["group"][1] == len(want)
    # a general position has the full multiplicity
    assert rec["atoms"][0]["mult"] == len(want)


# the symbol in the job file, gemmi's name of the group, the cell
GROUP_CASES = [
    ("C 1 2/m 1", "C 1 2/m 1", (5.0, 6.0, 7.0, 90.0, 100.0, 90.0)),
    ("P 63/m m c", "P 63/m m c", (3.2, 3.2, 5.2, 90.0, 90.0, 120.0)),
    ("227:2", "F d -3 m:2", (8.4, 8.4, 8.4, 90.0, 90.0, 90.0)),
    ("141:2", "I 41/a m d:2", (4.0, 4.0, 9.0, 90.0, 90.0, 90.0)),
]
POSITIONS = [(0.0, 0.0, 0.0), (0.0, 0.3, 0.0), (0.0, 0.0, 0.5), (1 / 3, 2 / 3, 0.25),
             (0.125, 0.125, 0.125), (0.1, 0.2, 0.3), (0.5, 0.0, 0.25), (0.0, 0.25, 0.375)]


@pytest.mark.parametrize("symbol,gemmi_symbol,cell", GROUP_CASES)
def test_multiplicities_and_occupancies(tool, tmp_path, symbol, gemmi_symbol, cell):
    lines = ["cell " + " ".join(str(c) for c in cell), "spgr " + symbol]
    lines += [f"ATOM A{k} Fe {x:.6f} {y:.6f} {z:.6f}" for k, (x, y, z) in enumerate(POSITIONS)]
    rec = structure(tool, tmp_path, lines)
    assert not rec["error"], rec["msg"]
    sg = gemmi.SpaceGroup(gemmi_symbol)
    order = len(sg.operations())
    assert rec["group"][1] == order
    assert op_set(rec["ops"]) == {op.wrap().triplet() for op in sg.operations()}
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = sg.xhm()
    st.setup_cell_images()
    for a, pos in zip(rec["atoms"], POSITIONS):
        p = tuple(float(np.float32(round(v, 6))) for v in pos)
        mult = order // (1 + st.cell.is_special_position(gemmi.Fractional(*p), 0.01))
        assert a["mult"] == mult, (a["label"], pos)
        assert a["occ"][0] == pytest.approx(mult / order, rel=1e-7)


@pytest.mark.parametrize("cell", [(5.0, 6.0, 7.0, 90.0, 100.0, 90.0),
                                  (4.1, 5.3, 6.2, 81.0, 95.0, 103.0),
                                  (3.2, 3.2, 5.2, 90.0, 90.0, 120.0)])
def test_betas_from_u_and_b(tool, tmp_path, cell):
    u = (0.011, 0.021, 0.031, 0.0012, -0.0023, 0.0034)
    b = (0.5, 0.6, 0.7, 0.011, 0.022, -0.033)
    beta = (0.001, 0.002, 0.003, 0.0001, 0.0, 0.0)
    lines = ["cell " + " ".join(str(c) for c in cell), "spgr P 1",
             "ATOM U1 Fe 0.1 0.2 0.3", "U_IJ " + " ".join(map(str, u)),
             "ATOM B1 Fe 0.2 0.3 0.4", "  b_ij " + " ".join(map(str, b)),
             "ATOM T1 Fe 0.3 0.4 0.5", "Beta " + " ".join(map(str, beta))]
    rec = structure(tool, tmp_path, lines)
    assert not rec["error"], rec["msg"]
    uc = uctbx.unit_cell(cell)
    two_pi2 = 2 * math.pi ** 2
    want_u = [two_pi2 * x for x in adptbx.u_cif_as_u_star(uc, u)]
    want_b = [two_pi2 * x for x in adptbx.u_cif_as_u_star(uc, [v / (8 * math.pi ** 2) for v in b])]
    for a, want in zip(rec["atoms"], (want_u, want_b, beta)):
        assert a["u_type"] == "beta" and a["th_type"] == "aniso"
        assert a["u"] == pytest.approx(want, rel=2e-5, abs=1e-9)


def written_precision(value, su):
    """Half the last decimal the job-file writer gives a value."""
    if su > 1e-8:
        d, s = 0, su
        while s < 2:
            s *= 10
            d += 1
        return 0.5 * 10.0 ** -d
    v = value + 0.001
    n, a = 1, abs(v) / 10
    while a > 1:
        a /= 10
        n += 1
    d = max(0, 6 - n - (1 if v <= 0 else 0))
    return 0.5 * 10.0 ** -d + 1e-6 * abs(value)


ROUND_TRIPS = {
    "monoclinic": ["cell 5.4321(3) 6.1234(12) 7.5(1) 90 101.25(4) 90", "spgr P 1 21/c 1",
                   "ATOM Fe1 Fe3+ 0 0 0 0.45(2) 0", "ATOM O1 O2- 0.1234(5) 0.2345(6) 0.3456(7) 0.8 1",
                   "U_IJ 0.011(1) 0.012(2) 0.013(1) 0.0011 0.002(1) -0.003",
                   "ATOM Mn2 Mn 0.5 0 0.5 0.3 0 0 2", "B_IJ 0.51 0.62 0.73 0.01 0.02 0.03"],
    "hexagonal": ["cell 3.2091(2) 3.2091(2) 5.2103(4) 90 90 120", "spgr P 63/m m c",
                  "ATOM Mg1 Mg 0.333333 0.666667 0.25 0.5(1) 0", "beta 0.01 0.01 0.004 0.005 0 0",
                  "ATOM Zn2 Zn2+ 0 0 0 0.3 0.5", "ATOM O3 O 0.1666(3) 0.3332(6) 0.0512(4) 1.2(3) 0"],
}


@pytest.mark.parametrize("name", sorted(ROUND_TRIPS))
def test_write_and_read_back(tool, tmp_path, name):
    out = tmp_path / "written.vtl"
    first = structure(tool, tmp_path, ROUND_TRIPS[name], write=out)
    assert not first["error"], first["msg"]
    second = parse_structure(tool("legacy_job_files_tool", "vtl", out, 1))
    assert not second["error"], second["msg"]
    assert second["group"] == first["group"]
    c1, c2 = first["cell"], second["cell"]
    for vals, sus in (("abc", "sabc"), ("ang", "sang")):
        assert c2[sus] == pytest.approx(c1[sus], abs=1e-7)
        for v1, v2, su in zip(c1[vals], c2[vals], c1[sus]):
            assert abs(v1 - v2) <= written_precision(v1, su), (vals, v1, v2)
    assert len(second["atoms"]) == len(first["atoms"])
    for a1, a2 in zip(first["atoms"], second["atoms"]):
        for key in ("label", "chem", "sfac", "u_type", "th_type", "mult", "charge"):
            assert a2[key] == a1[key], key
        for v1, v2, su in zip(a1["x"], a2["x"], a1["sx"]):
            assert abs(v1 - v2) <= written_precision(v1, su)
        assert a2["sx"] == pytest.approx(a1["sx"], abs=1e-7)
        for key in ("biso", "occ"):
            assert abs(a2[key][0] - a1[key][0]) <= written_precision(*a1[key]), key
            assert a2[key][1] == pytest.approx(a1[key][1], abs=1e-7)
        for v1, v2, su in zip(a1["u"], a2["u"], a1["su"]):
            assert abs(v1 - v2) <= written_precision(v1, su)


PLAIN_ANISO = ["cell 5.5 6.5 7.5 90 90 90", "spgr P 1",
               "ATOM O1 O 0.2 0.3 0.4 0.5 0.5", "U_IJ 0.01 0.02 0.03 0.004 0.005 0.006",
               "ATOM O2 O 0 0 0 0.5 0", "B_IJ 1.0 2.0 3.0 0.1 0.2 0.3",
               "ATOM O3 O 0.5 0 0 0.5 0.25", "BETA 0.001 0.002 0.003 0.0004 0.0005 0.0006",
               "ATOM O4 O 0.5 0.5 0 0.5 0.25"]


@pytest.mark.parametrize("between", [["! the atom's displacement"], ["# the atom's displacement"], [""],
                                     ["! a note", "", "   # another"]])
def test_comments_before_an_anisotropic_line(tool, tmp_path, between):
    """Comment and blank lines between an ATOM line and its U_IJ, B_IJ or
    BETA line are passed over: the file reads as the plain one."""
    plain = structure(tool, tmp_path, PLAIN_ANISO)
    assert not plain["error"], plain["msg"]
    o1 = plain["atoms"][0]
    assert (o1["u_type"], o1["th_type"]) == ("beta", "aniso")
    assert o1["u"][:2] == pytest.approx((0.006525358, 0.009344004), rel=1e-6)
    dressed = []
    for line in PLAIN_ANISO:
        if line.split()[0] in ("U_IJ", "B_IJ", "BETA"):
            dressed += between
        dressed.append(line)
    rec = structure(tool, tmp_path, dressed)
    assert rec == plain
    assert [a["th_type"] for a in rec["atoms"]] == ["aniso"] * 3 + ["isotr"]


def test_an_anisotropic_line_that_follows_no_atom(tool, tmp_path):
    rec = structure(tool, tmp_path, ["cell 5.5 6.5 7.5 90 90 90", "spgr P 1", "ATOM O1 O 0.2 0.3 0.4",
                                     "U_IJ 0.01 0.02 0.03 0.004 0.005 0.006", "! a second one",
                                     "U_IJ 0.01 0.02 0.03 0 0 0", "ATOM O2 O 0 0 0"])
    assert rec["error"]
    assert rec["msg"] == " Error reading an anisotropic line that follows no ATOM line: U_IJ 0.01 0.02 0.03 0 0 0"
