"""Groups of the older generation from generators whose centring vectors the
rotations do not carry onto centring vectors (a three-fold along [111] beside
the C vector implies F), against the current generation's Set_SpaceGroup
(set_spacegroup_tool, which links the current library): through the
constructor's "GEN" option, a job file's Gen lines and a CIF operator loop,
each list gives the group the current generation builds from it, every
operator once and the product of every two among them. Before, the
centring was kept as given and the list was no group (24 operators for
F 2 3, without y+1/2,z,x+1/2, the product of two of them).

gemmi's GroupOps.add_missing_elements does not close the centring under the
rotations either (24 operators for the first list), so it is no reference
here."""
import pytest

from group_texts import parse_op
from legacy_structure_files import op_set_of_triplets, op_set_ours, read_structure
from test_legacy_job_files import structure
from test_legacy_set_spacegroup import parse_group, run

# the generators, and the number of operators the current generation builds
LISTS = [
    (["y,z,x", "-x,-y,z", "x+1/2,y+1/2,z"], 48),   # F 2 3
    (["-y,x-y,z", "x+1/3,y,z+2/3"], 27),           # a three-fold on nine lattice points of the cell
    (["-y,x,z", "x+1/2,y,z"], 16),                 # a four-fold on the C-face and its a and b halves
    (["-y,x-y,z", "-x,-y,-z", "x+1/2,y+1/2,z"], 24),  # the C vector beside a hexagonal three-fold
    # the I and A vectors, whose sum is a third: I was kept and A lost (4 operators)
    (["x+1/2,y+1/2,z+1/2", "x,y+1/2,z+1/2", "-x,-y,z"], 8),
]


def current(tool, gens):
    """The operator set the current generation builds from the generators."""
    answer = tool("set_spacegroup_tool", input_text=f"L {len(gens)}| |" + "|".join(gens) + "\n").splitlines()[-1]
    fields = answer.split("|")
    assert fields[0] == "ANS" and fields[1] == "0", answer
    return {parse_op(o, with_tau=True) for o in fields[-1].split(";")}


def closed(ops):
    """Whether a set of (rotation by rows, translation in 24ths) holds every product of two."""
    def product(a, b):
        ra, ta = a
        rb, tb = b
        r = tuple(sum(ra[3 * i + k] * rb[3 * k + j] for k in range(3)) for i in range(3) for j in range(3))
        t = tuple((ta[i] + sum(ra[3 * i + k] * tb[k] for k in range(3))) % 24 for i in range(3))
        return r, t
    return all(product(a, b) in ops for a in ops for b in ops)


@pytest.mark.parametrize("gens,order", LISTS)
def test_generators_with_an_implied_centring(tool, tmp_path, gens, order):
    want = current(tool, gens)
    assert len(want) == order and closed(want)
    # the constructor, with "GEN" and with the generators alone
    for mode in ("GEN", "~"):
        rec = parse_group(run(tool, [f"setsg| |{mode}|{';'.join(gens)}|0"])[0])
        # no error text is left behind (F 2 3 left " The above operator is
        # wrong: x,1/4,1/4")
        assert (rec["error"], rec["message"]) == ("0", ""), rec["message"]
        got = {(tuple(r), tuple(x % 24 for x in t)) for r, t in rec["ops"]}
        assert rec["multip"] == len(rec["ops"]) == len(got) == order, mode
        assert got == want, mode
    # a job file's Gen lines
    job = structure(tool, tmp_path, ["cell 5 5 5 90 90 90"] + [f"Gen {g}" for g in gens] +
                    ["ATOM Fe1 Fe 0.1 0.2 0.3"])
    assert not job["error"], job["msg"]
    assert op_set_of_triplets(job["ops"]) == want
    assert job["group"][1] == order
    assert job["atoms"][0]["mult"] == order
    # a CIF operator loop
    path = tmp_path / "ops.cif"
    path.write_text("data_ops\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n"
                    "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_space_group_symop_operation_xyz\n" +
                    "".join(f"'{g}'\n" for g in gens) +
                    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                    "Fe1 0.1 0.2 0.3\n")
    cif = read_structure(tool, path)
    assert cif["error"].startswith("0"), cif["error"]
    assert op_set_ours(cif["op"]) == want
