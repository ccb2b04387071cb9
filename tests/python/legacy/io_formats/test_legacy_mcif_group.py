"""Magnetic CIF operators: the operators of spglib 2.0.2's magnetic groups,
written as the rows of a magnetic CIF operator loop (coset representatives,
with and without moment columns, in shuffled order) and centring loop (the
pure translations with their time reversal, the identity first), or all of
them in the four-column form, are read into the group, completed, and
compared with spglib's operators as sets."""
import random
from fractions import Fraction

import numpy as np
import pytest
import spglib

DEN = 24
ID = (1, 0, 0, 0, 1, 0, 0, 0, 1)


def run(tool, requests):
    """Each request a list of lines (ended by END); the groups read."""
    text = "".join("\n".join(r) + "\nEND\n" for r in requests)
    groups, cur = [], None
    for line in tool("legacy_mcif_group_tool", input_text=text).splitlines():
        f = line.split("\t")
        if f[0] == "E":
            cur = {"error": f[1] == "1", "message": f[2], "ops": [], "kvec": []}
        elif f[0] == "H":
            keys = ["multiplicity", "type", "num_lat", "num_alat", "centred", "num_ops", "num_kvec", "num_irreps"]
            cur.update(zip(keys, map(int, f[1:])))
        elif f[0] == "O":
            cur["ops"].append({"rot": tuple(int(x) for x in f[1].split()),
                               "tr": tuple(float(x) for x in f[2].split()), "phas": float(f[3]),
                               "mrot": tuple(int(x) for x in f[4].split()), "xyz": f[5], "mxyz": f[6]})
        elif f[0] == "K":
            cur["kvec"].append((f[1], tuple(float(x) for x in f[2].split())))
        elif f[0] == "END":
            groups.append(cur)
    assert len(groups) == len(requests)
    return groups


def t24(tr):
    return tuple(int(round(x * DEN)) % DEN for x in tr)


def spglib_ops(uni):
    d = spglib.get_magnetic_symmetry_from_database(uni)
    return [(tuple(int(v) for v in r.flatten()), t24(t), -1 if rev else 1)
            for r, t, rev in zip(d["rotations"], d["translations"], d["time_reversals"])]


def det(rot):
    return int(round(np.linalg.det(np.array(rot).reshape(3, 3))))


def op_text(rot, tr24=(0, 0, 0), prefix=""):
    """ "x-y,-y+1/2,z" for a rotation row by row and a translation in 24ths."""
    comps = []
    for i in range(3):
        s = ""
        for j, letter in enumerate("xyz"):
            c = rot[3 * i + j]
            if c:
                sign = "-" if c < 0 else ("+" if s else "")
                s += sign + ("" if abs(c) == 1 else str(abs(c))) + prefix + letter
        f = Fraction(tr24[i], DEN)
        if f:
            s += f"+{f}"
        comps.append(s or "0")
    return ",".join(comps)


def moment_rot(rot, s):
    return tuple(det(rot) * s * v for v in rot)


def rows_of(ops, form, seed):
    """The operator and centring rows of a group's operators."""
    cents = sorted({(o[1], o[2]) for o in ops if o[0] == ID}, key=lambda c: (c != ((0, 0, 0), 1), c))
    if form == "four":
        return ([f"{k} {op_text(r, t)} {op_text(moment_rot(r, s), prefix='m')} {s:+d}"
                 for k, (r, t, s) in enumerate(ops, 1)], [])
    covered, reps = set(), []
    for r, t, s in sorted(ops, key=lambda o: (o[0] != ID, o[1], o[2] != 1)):
        if (r, t, s) in covered:
            continue
        reps.append((r, t, s))
        for tc, sc in cents:
            covered.add((r, tuple((a + b) % DEN for a, b in zip(t, tc)), s * sc))
    random.Random(seed).shuffle(reps)
    moment = form == "moments"
    op_rows = [f"{k} {op_text(r, t)},{s:+d}" + (f" {op_text(moment_rot(r, s), prefix='m')}" if moment else "")
               for k, (r, t, s) in enumerate(reps, 1)]
    cent_rows = [f"{k} {op_text(ID, tc)},{sc:+d}" + (f" {op_text(moment_rot(ID, sc), prefix='m')}" if moment else "")
                 for k, (tc, sc) in enumerate(cents, 1)]
    return op_rows, cent_rows


SAMPLE = sorted(set(range(1, 1652, 23)) | {3, 5, 7, 100, 1242, 1500, 1599, 1620, 1651})


@pytest.mark.parametrize("form", ["plain", "moments", "four"])
def test_spglib_groups_read_from_operator_rows(tool, form):
    requests = []
    for uni in SAMPLE:
        op_rows, cent_rows = rows_of(spglib_ops(uni), form, seed=uni)
        tag = "A" if uni % 2 or form == "four" else "B"  # both families of loops
        req = ["SCAN"] + (["FOUR"] if form == "four" else [])
        req += [f"{tag}\t{r}" for r in op_rows] + [f"C\t{r}" for r in cent_rows]
        requests.append(req)
    for uni, g in zip(SAMPLE, run(tool, requests)):
        theirs = spglib_ops(uni)
        t = spglib.get_magnetic_spacegroup_type(uni)
        assert not g["error"], (uni, g["message"])
        ours = [(o["rot"], t24(o["tr"]), int(round(o["phas"]))) for o in g["ops"]]
        assert g["multiplicity"] == len(theirs) == len(ours), uni
        assert set(ours) == set(theirs), uni
        for o in g["ops"]:
            assert o["mrot"] == moment_rot(o["rot"], int(round(o["phas"]))), uni
        assert g["type"] == t["type"], uni
        pure = {o[1] for o in theirs if o[0] == ID and o[2] == 1}
        assert g["num_lat"] == len(pure), uni
        if t["type"] == 4:
            assert g["num_alat"] == len([o for o in theirs if o[0] == ID and o[2] == -1]), uni
        inversions = [o for o in theirs if o[0] == tuple(-v for v in ID) and o[2] == 1]
        assert (g["centred"] != 1) == bool(inversions), uni


def test_propagation_vectors_and_irreps(tool):
    base = ["SCAN", "A\t1 x,y,z,+1"]
    g = run(tool, [base + ["K\tk1 0 1/2 0", "K\tk2  1/3  1/3  0", "K\tk3 1/2"],
                   base + ["KXKYKZ", "K\tk1 [0,0,1/2]", "K\tk2 [1/2, -1/2, 0]"]])
    assert g[0]["kvec"] == [("k1", (0.0, 0.5, 0.0)), ("k2", (0.333333, 0.333333, 0.0)), ("k3", (0.5, 0.0, 0.0))]
    assert g[1]["kvec"] == [("k1", (0.0, 0.0, 0.5)), ("k2", (0.5, -0.5, 0.0))]
    assert g[0]["num_kvec"] == 3 and g[1]["num_kvec"] == 2


def loop(names, rows):
    return "\n".join(["loop_", *names, *rows, ""])


CELL = "\n".join(["_cell_length_a 5.0", "_cell_length_b 5.0", "_cell_length_c 7.5",
                  "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90", ""])
ATOMS = loop(["_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
              "_atom_site_fract_z"], ["Fe1 Fe 0.1 0.2 0.3"])


def mcif(op_names, op_rows, cent_names=(), cent_rows=(), extra=""):
    text = "data_test\n" + CELL + loop(op_names, op_rows) + "\n"
    if cent_names:
        text += loop(cent_names, cent_rows) + "\n"
    return text + extra + "\n" + ATOMS


DOT_OPS = ["_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz"]
DOT_CENT = ["_space_group_symop_magn_centering.id", "_space_group_symop_magn_centering.xyz"]
UND_OPS = ["_space_group_symop.magn_id", "_space_group_symop.magn_operation_xyz",
           "_space_group_symop.magn_operation_mxmymz"]
UND_CENT = ["_space_group_symop.magn_centering_id", "_space_group_symop.magn_centering_xyz",
            "_space_group_symop.magn_centering_mxmymz"]
OLD_OPS = ["_magnetic_space_group_symop_id", "_magnetic_space_group_symop_operation_xyz",
           "_magnetic_space_group_symop_operation_mxmymz", "_magnetic_space_group_symop_operation_timereversal"]
OLD_CENT = ["_space_group_symop.magn_centering_id", "_space_group_symop.magn_centering_xyz"]


@pytest.mark.parametrize("generation", ["dotted", "underscored", "four"])
def test_spglib_groups_read_from_magnetic_cif_files(tool, tmp_path, generation):
    requests = []
    for uni in SAMPLE[::3]:
        ops = spglib_ops(uni)
        if generation == "dotted":
            op_rows, cent_rows = rows_of(ops, "plain", seed=uni)
            text = mcif(DOT_OPS, op_rows, DOT_CENT, cent_rows)
        elif generation == "underscored":
            op_rows, cent_rows = rows_of(ops, "moments", seed=uni)
            text = mcif(UND_OPS, op_rows, UND_CENT, cent_rows)
        else:
            # old files: all operators in four columns; a centring loop
            # without its moment line (only the identity) selects the form
            op_rows, _ = rows_of(ops, "four", seed=uni)
            text = mcif(OLD_OPS, op_rows, OLD_CENT, ["1 x,y,z,+1"])
        path = tmp_path / f"g{uni}.mcif"
        path.write_text(text)
        requests.append([f"CIF\t{path}"])
    for uni, g in zip(SAMPLE[::3], run(tool, requests)):
        assert not g["error"], (uni, g["message"])
        theirs = spglib_ops(uni)
        ours = [(o["rot"], t24(o["tr"]), int(round(o["phas"]))) for o in g["ops"]]
        assert len(ours) == len(theirs) and set(ours) == set(theirs), uni
        assert g["type"] == spglib.get_magnetic_spacegroup_type(uni)["type"], uni


def test_magnetic_cif_operators_vectors_and_failures(tool, tmp_path):
    two = ["1 x,y,z,+1", "2 -x,-y,-z,+1"]
    kvec_old = loop(["_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kx",
                     "_magnetic_propagation_vector_ky", "_magnetic_propagation_vector_kz"],
                    ["k1 0 0 1/2", "k2  1/2  0  0"])
    kvec_new = loop(["_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kxkykz"],
                    ["k1 [0,0,1/2]"])
    files = {
        "centring": mcif(DOT_OPS, two, DOT_CENT, ["1 x,y,z,+1", "2 x+1/2,y+1/2,z,-1"], kvec_old),
        "identity_centring": mcif(DOT_OPS, two, DOT_CENT, ["1 x,y,z,+1"], kvec_new),
        "no_time_inversion": mcif(DOT_OPS, ["1 x,y,z"]),
        "no_operators": "data_x\n" + CELL + ATOMS,
        "no_identity": mcif(DOT_OPS, ["1 -x,-y,-z,+1"]),
        "refused_cell": mcif(DOT_OPS, two).replace("_cell_length_b 5.0", "_cell_length_b 0"),
    }
    paths = {}
    for name, text in files.items():
        paths[name] = tmp_path / f"{name}.mcif"
        paths[name].write_text(text)
    got = dict(zip(files, run(tool, [[f"CIF\t{p}"] for p in paths.values()])))
    g = got["centring"]
    assert not g["error"], g["message"]
    assert g["multiplicity"] == 4 and g["type"] == 4 and g["num_alat"] == 1
    assert {(o["rot"], t24(o["tr"]), int(o["phas"])) for o in g["ops"]} == {
        (ID, (0, 0, 0), 1), (tuple(-v for v in ID), (0, 0, 0), 1),
        (ID, (12, 12, 0), -1), (tuple(-v for v in ID), (12, 12, 0), -1)}
    assert g["kvec"] == [("k1", (0.0, 0.0, 0.5)), ("k2", (0.5, 0.0, 0.0))]
    g = got["identity_centring"]
    assert not g["error"] and g["multiplicity"] == 2 and g["kvec"] == [("k1", (0.0, 0.0, 0.5))]
    assert got["no_time_inversion"]["message"] == " Error reading the time inversion in line: 1 x,y,z"
    # the module's message, cut at its 150 characters where the path is long
    assert got["no_operators"]["message"] == \
        (" No symmetry operators have been provided in the MCIF file " + str(paths["no_operators"]))[:150].rstrip()
    assert got["no_identity"]["message"] == "The identity operator is not provided in the mCIF file"
    assert got["refused_cell"]["error"] and got["refused_cell"]["message"] == " Bad cell parameters"
    assert got["refused_cell"]["ops"] == []
