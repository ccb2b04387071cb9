"""Magnetic structures read from job files through the older structure-file
module's dispatch: phases, the magnetic group from the older magnetic
database the build makes, with and without a setting, atoms with moments
and their completion. Site multiplicities are checked against an
orbit enumeration in numpy under spglib 2.0.2's operations of the group
(matched by BNS number), betas against the cell's reciprocal lengths."""
import subprocess

import numpy as np
import pytest
import spglib

from conftest import build_dir, tool_env
from test_legacy_magnetic_setting import READ_WHOLE

TOOL = "legacy_magnetic_structure_tool"


def run(requests, meridex, cwd):
    """One result per request (file, kind, phase, job, list, frame; "-" absent)."""
    exe = build_dir() / "test-tools" / TOOL
    if not exe.exists():
        pytest.fail(f"test tool {exe} was not built")
    env = dict(tool_env(), MERIDEX=str(meridex))
    text = "".join("\t".join((list(r) + ["-"] * 6)[:6]) + "\n" for r in requests)
    res = subprocess.run([str(exe)], input=text, capture_output=True, text=True, env=env, cwd=cwd, check=False)
    assert res.returncode == 0, res.stderr
    out, cur = [], None
    for line in res.stdout.splitlines():
        f = line.split("\t")
        if f[0] == "E":
            cur = {"error": f[1] == "1", "message": f[2], "ops": [], "atoms": {}}
        elif f[0] == "C":
            cur["cell"] = [float(x) for x in f[1].split()]
            cur["cell_su"] = [float(x) for x in f[2].split()]
        elif f[0] == "G":
            cur.update(shub=int(f[1]), bns_num=f[2], bns_symb=f[3], type=int(f[4]), multiplicity=int(f[5]),
                       num_lat=int(f[6]), num_alat=int(f[7]), to_std=f[8])
        elif f[0] == "O":
            cur["ops"].append((tuple(int(x) for x in f[1].split()), tuple(float(x) for x in f[2].split()),
                               float(f[3])))
        elif f[0] == "J":
            cur["title"], cur["num_phases"] = f[1], int(f[2])
        elif f[0] == "F":
            cur["list"] = (int(f[1]), int(f[2]))
        elif f[0] == "N":
            cur["num_atoms"], cur["allocated"] = int(f[1]), int(f[2])
        elif f[0] == "A":
            cur["atoms"][f[1]] = {"x": [float(v) for v in f[2].split()], "occ": float(f[3]), "mult": int(f[4]),
                                  "m": [float(v) for v in f[5].split()], "th": f[7], "utype": f[8],
                                  "u": [float(v) for v in f[9].split()], "u_std": [float(v) for v in f[10].split()]}
        elif f[0] == "END":
            out.append(cur)
    assert len(out) == len(requests)
    return out


@pytest.fixture(scope="module")
def by_bns():
    return {spglib.get_magnetic_spacegroup_type(u)["bns_number"]: u for u in range(1, 1652)}


def spatial_ops(uni, basis=None, centrings=((0, 0, 0),)):
    """spglib's (R, t) of the group; with basis (columns: the new cell vectors
    in the old one) the operations in the new cell, with the old lattice
    points that lie inside it."""
    d = spglib.get_magnetic_symmetry_from_database(uni)
    p = np.eye(3) if basis is None else np.array(basis, dtype=float)
    q = np.linalg.inv(p)
    return [(q @ r @ p, q @ t + np.array(c)) for r, t in zip(d["rotations"], d["translations"]) for c in centrings]


def orbit_size(ops, x):
    x = np.array(x)
    points = {tuple(np.round(((r @ x + t) % 1.0) * 1e4).astype(int) % 10000) for r, t in ops}
    return len(points)


TWO_PHASES = """\
TITLE never read: before the first phase
cell 9 9 9 90 90 90
ATOM X1 FE 0 0 0
phase_1 first
TITLE Orthorhombic phase
cell 5.5(1) 6.5 7.5(2) 90 90 90
spgr Pn'ma
ATOM Mn1 MMN3 0.1 0.25 0.3 0.5 0 Moment: 1 0 2
ATOM Mn2 MMN3 0.11 0.12 0.13 0.5 -1 Moment: 0.5 0.5 0.5
ATOM O1 O 0.2 0.3 0.4 0.5 0.5
U_IJ 0.01(1) 0.02(2) 0.03(3) 0.004 0.005 0.006
ATOM O2 O 0 0 0 0.5 0
B_IJ 1.0 2.0 3.0 0.1 0.2 0.3
ATOM O3 O 0.5 0 0 0.5 0.25
BETA 0.001 0.002 0.003 0.0004 0.0005 0.0006
phase_2 second
cell 4 4 6 90 90 90
spgr P4/mmm {a-b,a+b,c;0,0,0}
ATOM Fe1 MFE3 0 0 0 0.3 0 Moment: 0 0 3
ATOM Fe2 MFE3 0.1 0.2 0.3 0.3 0 Moment: 1 1 1
 ATOM Fe3 MFE3 0.5 0.5 0 0.3 0
"""


def test_two_phases_groups_atoms_and_completion(tmp_path, meridex, by_bns):
    (tmp_path / "two.vtl").write_text(TWO_PHASES)
    one, two, default = run([("two.vtl", "-", "1", "1"), ("two.vtl", "vtl", "2", "1"), ("two.vtl",)], meridex,
                            tmp_path)
    for r in (one, two, default):
        assert not r["error"], r["message"]

    # phase 1: its own cell (with s.u.), Pn'ma from the database, no setting
    assert one["cell"] == [5.5, 6.5, 7.5, 90, 90, 90] and one["cell_su"][:3] == pytest.approx([0.1, 0, 0.2])
    assert one["title"] == "ORTHORHOMBIC PHASE"  # the job reader upper-cases it
    assert (one["bns_symb"], one["type"], one["to_std"]) == ("Pn'ma", 3, "a,b,c;0,0,0")
    assert "X1" not in one["atoms"] and one["num_atoms"] == 5
    ops = spatial_ops(by_bns[one["bns_num"]])
    assert len(ops) == one["multiplicity"] == 8
    for label, a in one["atoms"].items():
        assert a["mult"] == orbit_size(ops, a["x"]), label
    mn1, mn2, o1, o2, o3 = (one["atoms"][k] for k in ("Mn1", "Mn2", "O1", "O2", "O3"))
    # occupancy 0 or negative: mult / multiplicity; 0.5 and 0.25 kept
    assert (mn1["mult"], mn1["occ"]) == (4, 0.5) and (mn2["mult"], mn2["occ"]) == (8, 1.0)
    assert (o1["occ"], o3["occ"]) == (0.5, 0.25) and o2["occ"] == pytest.approx(o2["mult"] / 8)
    assert mn1["m"] == [1, 0, 2] and mn2["m"] == [0.5, 0.5, 0.5]
    # betas: 2 pi^2 a*_i a*_j U_ij and B_ij a*_i a*_j / 4; s.u. stay in U
    rec = 1 / np.array([5.5, 6.5, 7.5])
    pairs = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
    aa = np.array([rec[i] * rec[j] for i, j in pairs])
    assert (o1["th"], o1["utype"]) == ("aniso", "beta")
    assert o1["u"] == pytest.approx(2 * np.pi ** 2 * aa * [0.01, 0.02, 0.03, 0.004, 0.005, 0.006], rel=1e-5)
    assert o1["u_std"] == pytest.approx([0.01, 0.02, 0.03, 0, 0, 0])
    assert o2["u"] == pytest.approx(aa * [1.0, 2.0, 3.0, 0.1, 0.2, 0.3] / 4, rel=1e-5)
    assert o3["u"] == pytest.approx([0.001, 0.002, 0.003, 0.0004, 0.0005, 0.0006]) and o3["utype"] == "beta"
    assert mn1["th"] == "isotr" and mn1["utype"] == "none"

    # phase 2: P4/mmm in the cell a-b, a+b, c; the indented ATOM line is
    # counted for the storage but not read
    assert two["cell"] == [4, 4, 6, 90, 90, 90] and two["bns_symb"] == "P4/mmm"
    assert two["to_std"].startswith("a/2+b/2,-a/2+b/2,c;0,0,0")
    assert (two["num_atoms"], two["allocated"]) == (2, 3)
    ops2 = spatial_ops(by_bns[two["bns_num"]], basis=[[1, 1, 0], [-1, 1, 0], [0, 0, 1]],
                       centrings=((0, 0, 0), (0.5, 0.5, 0)))
    assert two["multiplicity"] == len(ops2) == 32
    assert {(tuple(int(v) for v in np.round(r).flatten()), tuple(int(round(x * 24)) % 24 for x in t))
            for r, t in ops2} == {(r, tuple(int(round(x * 24)) % 24 for x in t)) for r, t, _ in two["ops"]}
    for label, a in two["atoms"].items():
        assert a["mult"] == orbit_size(ops2, a["x"]), label
        assert a["occ"] == pytest.approx(a["mult"] / 32), label
    assert two["atoms"]["Fe1"]["mult"] == 2 and two["atoms"]["Fe1"]["m"] == [0, 0, 3]

    # no phase given: phase 1
    assert default["atoms"] == one["atoms"] and default["bns_symb"] == one["bns_symb"]


def test_two_phases_with_a_comment_after_every_line(tmp_path, meridex):
    """The fixture with a comment line after each of its lines ("!" and "#"
    in turn) reads as the plain one: the anisotropic lines of O1, O2 and O3
    after their comments are theirs."""
    (tmp_path / "two.vtl").write_text(TWO_PHASES)
    dressed = "".join(line + "\n" + ("! a note" if k % 2 == 0 else "   # a note") + "\n"
                      for k, line in enumerate(TWO_PHASES.splitlines()))
    (tmp_path / "dressed.vtl").write_text(dressed)
    requests = [("two.vtl", "-", "1", "1"), ("two.vtl", "vtl", "2", "1")]
    plain = run(requests, meridex, tmp_path)
    read = run([("dressed.vtl",) + r[1:] for r in requests], meridex, tmp_path)
    for p, r in zip(plain, read):
        assert not r["error"], r["message"]
        assert r == p
    assert [read[0]["atoms"][k]["th"] for k in ("O1", "O2", "O3")] == ["aniso"] * 3


def test_group_texts_settings_and_keywords(tmp_path, meridex):
    files = {
        "plain.vtl": "cell 5 5 5 90 90 90\nspgr P4/mmm\n",
        "std.vtl": "cell 5 5 5 90 90 90\nspgr P4/mmm {a,b,c;0,0,0}\n",
        "open.vtl": "cell 5 5 5 90 90 90\nspgr P4/mmm {a-b,a+b,c;0,0,0\n",
        "spaceg.vtl": "cell 5 5 5 90 90 90\nspacegroup Pn'ma\n",
        "shub.vtl": "cell 5 5 5 90 90 90\nshub 541\n",
    }
    for name, text in files.items():
        (tmp_path / name).write_text(text)
    plain, std, open_, spaceg, shub = run([(name,) for name in files], meridex, tmp_path)
    for r in (plain, std, open_, spaceg, shub):
        assert not r["error"], r["message"]
    assert std["ops"] == plain["ops"] and std["to_std"] == plain["to_std"] == "a,b,c;0,0,0"
    # "{" without "}": the setting loses its last character, as the group
    # builder then reads it
    cut = subprocess.run([str(build_dir() / "test-tools" / "legacy_shubnikov_group_tool")],
                         input="P4/mmm\ta-b,a+b,c;0,0,\t-\t\t\n", capture_output=True, text=True,
                         env=dict(tool_env(), MERIDEX=str(meridex)), check=True).stdout.splitlines()
    head = next(line.split("\t") for line in cut if line.startswith("H\t"))
    assert open_["to_std"] == head[15] and open_["to_std"] != plain["to_std"]
    assert (spaceg["bns_symb"], spaceg["shub"]) == ("Pn'ma", 541) and (shub["bns_symb"], shub["shub"]) == ("Pn'ma", 541)


def test_lines_from_a_list_and_kinds(tmp_path, meridex):
    (tmp_path / "three.vtl").write_text("cell 5 5 5 90 90 90\nspgr Pn'ma\nATOM Mn1 MMN3 0 0 0 0.5 0 Moment: 1 2 3\n"
                                        "ATOM Mn2 MMN3 0.1 0.2 0.3\n")
    results = run([
        ("absent.vtl", "-", "-", "-", "three.vtl:3"),   # list used, the file never opened
        ("absent.vtl", "-", "-", "-", "three.vtl:10"),  # a count beyond the lines held
        ("three.vtl", "-", "-", "-", "three.vtl:0"),    # an empty list receives the file
        ("three.vtl", "VTL"), ("three.vtl", "xyz"), ("three.vtl", "ci"),
        ("three.vtl", "CIF"), ("three.vtl", "cifx", "-", "-", "three.vtl:4"),
    ], meridex, tmp_path)
    listed, beyond, filled, vtl, other, short, cif, cifx = results
    assert not listed["error"] and list(listed["atoms"]) == ["Mn1"] and listed["list"] == (3, 4)
    assert not beyond["error"] and list(beyond["atoms"]) == ["Mn1", "Mn2"]
    assert not filled["error"] and filled["list"] == (4, 4)
    for r in (vtl, other, short):
        assert not r["error"] and r["num_atoms"] == 2 and r["atoms"]["Mn1"]["m"] == [1, 2, 3]
    # "cif" in any case goes to the magnetic CIF reader, which a job file fails
    for r in (cif, cifx):
        assert r["error"] and r["num_atoms"] == 0 and r["message"] != ""
        assert r["multiplicity"] == 0


FAILURES = [
    # (file text or None for a missing file, phase, message)
    (None, "-", "The file {name} contains nothing"),
    ("", "-", "The file {name} contains nothing"),
    ("spgr Pn'ma\n", "-", " Bad Cell Parameters..."),
    ("cell 5 5 5 90 90\nspgr Pn'ma\n", "-", " Bad Cell Parameters..."),
    ("cell 5 5 5 90 90 90 90\nspgr Pn'ma\n", "-", " Bad Cell Parameters..."),
    ("cell 0 5 5 90 90 90\nspgr Pn'ma\n", "-", " Bad cell parameters"),
    ("cell 5 5 5 90 90 90\nATOM Fe1 FE 0 0 0\n", "-", " Problems reading the Space Group symbol/number"),
    ("cell 5 5 5 90 90 90\nspgr Xyz\n", "-", " => The BNS symbol: Xyz is illegal! "),
    ("cell 5 5 5 90 90 90\nshub 1652\n", "-", " => The number of the Shubnikov group: 1652 is illegal!"),
    ("cell 5 5 5 90 90 90\nspgr P4/mmm {a,b,-c;0,0,0}\n", "-",
     " => The transformation matrix should have a positive determinant!"),
    ("cell 5 5 5 90 90 90\nspgr Pn'ma\nATOM Fe1 MFE3 0 0 0\nATOM C6 C 0.1 0.2 0.3 Moment: 1 2\n", "-",
     " Error reading the magnetic form factor of ATOM: C6"),
    ("cell 5 5 5 90 90 90\nspgr Pn'ma\n", "0", " Phase number out of range: 0"),
    ("cell 5 5 5 90 90 90\nspgr Pn'ma\n", "-4", " Phase number out of range: -4"),
    # without "phase_" lines phase 2 is the last line alone
    ("cell 5 5 5 90 90 90\nspgr Pn'ma\n", "2", " Bad Cell Parameters..."),
] + [
    # the group line's setting read whole or refused, naming it ({a,b,c;1/4
    # 1/4,0,0} gave the group of {a,b,c;1/4,0,0}), with the line of the
    # setting changes (150 characters of it)
    (f"cell 5 5 5 90 90 90\nspgr P4/mmm {{{setting}}}\n", "-", message[:150]) for setting, message in READ_WHOLE
]


def test_failures(tmp_path, meridex):
    requests = []
    for k, (text, phase, _) in enumerate(FAILURES):
        name = f"f{k}.vtl"
        if text is not None:
            (tmp_path / name).write_text(text)
        requests.append((name, "-", phase))
    for (text, phase, message), (name, _, _), r in zip(FAILURES, requests, run(requests, meridex, tmp_path)):
        assert r["error"] and r["message"] == message.format(name=name).rstrip(), (text, phase, r["message"])
        if "Cell" in message or "cell" in message or "Phase" in message:
            assert r["multiplicity"] == 0 and r["num_atoms"] == 0, text
        if "BNS" in message or "Shubnikov" in message:
            assert r["cell"][:3] == [5, 5, 5] and r["num_atoms"] == 0, text
    # an ATOM line that fails before one that reads leaves no failure
    (tmp_path / "late.vtl").write_text("cell 5 5 5 90 90 90\nspgr Pn'ma\nATOM C6 C 0.1 0.2 0.3 Moment: 1 2\n"
                                       "ATOM Fe1 MFE3 0 0 0\n")
    (late,) = run([("late.vtl",)], meridex, tmp_path)
    assert not late["error"] and list(late["atoms"]) == ["Fe1"] and late["atoms"]["Fe1"]["mult"] == 4


MCIF = """\
data_
_space_group_magn.number_BNS 2.6
_space_group_magn.name_BNS "P-1'"
_cell_length_a 5.0
_cell_length_b 6.0(1)
_cell_length_c 7.0
_cell_angle_alpha 90
_cell_angle_beta 95
_cell_angle_gamma 90

loop_
_space_group_symop_magn_operation.id
_space_group_symop_magn_operation.xyz
1 x,y,z,+1
2 -x,-y,-z,-1

loop_
_space_group_symop_magn_centering.id
_space_group_symop_magn_centering.xyz
1 x,y,z,+1

loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
Fe1 Fe3+ 0.1 0.2 0.3 1.0

loop_
_atom_site_moment.label
_atom_site_moment.crystalaxis_x
_atom_site_moment.crystalaxis_y
_atom_site_moment.crystalaxis_z
Fe1 1.0 2.0 3.0
"""


def test_magnetic_cif_through_the_dispatch(tmp_path, meridex):
    (tmp_path / "p.mcif").write_text(MCIF)
    (tmp_path / "job.vtl").write_text("cell 9 9 9 90 90 90\nspgr Pn'ma\nATOM Mn1 MMN3 0 0 0 0.5 0 Moment: 1 2 3\n")
    # the CIF reader reads the file by its name, also when a line list is given
    plain, listed = run([("p.mcif", "CIF"), ("p.mcif", "cif", "3", "-", "job.vtl:3")], meridex, tmp_path)
    for r in (plain, listed):
        assert not r["error"], r["message"]
        assert r["cell"] == [5, 6, 7, 90, 95, 90] and r["cell_su"][1] == pytest.approx(0.1)
        assert r["multiplicity"] == 2 and r["type"] == 3
        assert list(r["atoms"]) == ["Fe1"] and r["atoms"]["Fe1"]["m"] == [1, 2, 3]
    assert listed["list"] == (3, 3)
