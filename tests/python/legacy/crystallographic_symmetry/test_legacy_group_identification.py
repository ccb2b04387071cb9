"""Groups of the older space-group constructor known as tabulated settings
whatever their symbols are spelt like, or refused, against gemmi 0.5.7 and
cctbx (live, under /usr/bin/python3):

- every one of gemmi's settings, from its operator list and from gemmi's
  Hall symbol: identified with gemmi's number wherever the module's table
  holds a setting of gemmi's operators, its operator set gemmi's;
- every setting of gemmi's table in seeded origin shifts by twelfths and by
  eighths, from its operator list: gemmi's operators shifted, or refused
  with the operator that is not in twelfths named; never another group;
- the special positions of every tabulated setting, however it was set up,
  against cctbx;
- the tetragonal symbols on C and F cells, read as the P and I symbols of
  the cell of half the base, against cctbx's groups in that cell;
- regression cases with their exact outcomes.
The driver is tests/legacy/crystallographic_symmetry/legacy_spacegroup_tool.cpp.
With VTLO_SWEEP_SAMPLE set each part of a sweep takes every 25th setting.
"""
import os
import random
from fractions import Fraction

import gemmi
import pytest
from cctbx import sgtbx

from test_legacy_hall_groups import DEN, outside
from test_legacy_set_spacegroup import CHUNKS, full_set, op_key, parse_group, run, table
from test_legacy_wyckoff_subgroups import cctbx_ops, check_special_positions

REFUSAL = (" Translation of the operator {} is not a whole number of twelfths: space groups hold translations"
           " in twelfths")


def sample(items):
    return items[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else items


def part_of(items, part):
    return sample(items[part::CHUNKS])


def op_text(rot, t):
    """An operator text with fractions, as the module reads them."""
    comps = []
    for i in range(3):
        c = ""
        for j, axis in enumerate("xyz"):
            v = rot[3 * i + j]
            if v:
                c += ("+" if v > 0 else "-") + (str(abs(v)) if abs(v) != 1 else "") + axis
        if t[i]:
            c += "+" + str(t[i])
        comps.append(c.lstrip("+"))
    return ",".join(comps)


def gemmi_list(sg, shift=(0, 0, 0)):
    """gemmi's operations of a setting with the origin moved by shift (the
    operator (R, t) becomes (R, t + v - R v)), the identity first, as
    (rot, exact translation in [0, 1))."""
    v = [Fraction(x) for x in shift]
    out = []
    for op in sg.operations():
        rot = tuple(x // DEN for row in op.rot for x in row)
        t = [Fraction(x, DEN) for x in op.tran]
        out.append((rot, tuple((t[i] + v[i] - sum(rot[3 * i + j] * v[j] for j in range(3))) % 1
                               for i in range(3))))
    ident = (1, 0, 0, 0, 1, 0, 0, 0, 1)
    out.sort(key=lambda o: o != (ident, (0, 0, 0)))
    return out


def key_set(ops):
    return {op_key(r, [int(x * DEN) for x in t]) for r, t in ops}


def in_twelfths(t):
    return all((x * 12).denominator == 1 for x in t)


@pytest.fixture(scope="module")
def rows(tool):
    return table(tool)


@pytest.fixture(scope="module")
def tabulated(rows):
    """The operator set of every entry of the module's table, read by gemmi
    (cctbx where gemmi does not read the symbol), with the entries holding it."""
    sets = {}
    for r in rows:
        sets.setdefault(frozenset(outside(r["hall"])), []).append(r)
    return sets


def check_named(rec, want, number, tabulated, label):
    """A record named a tabulated setting holds that entry's own Hall symbol
    and number, and the entry's operators are the record's."""
    assert full_set(rec) == want, label
    assert rec["numspg"] == number, label
    assert rec["hall"] in {r["hall"] for r in tabulated[frozenset(want)]}, label


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(CHUNKS))
def test_every_gemmi_setting_by_operators_and_by_hall(tool, tabulated, part):
    settings = part_of(list(gemmi.spacegroup_table()), part)
    requests = []
    for sg in settings:
        texts = [op_text(r, t) for r, t in gemmi_list(sg)]
        requests += [f"setsg| |GEN|{';'.join(texts)}|0", f"setsg|{sg.hall}|HAL|~|0"]
    out = [parse_group(x) for x in run(tool, requests)]
    for k, sg in enumerate(settings):
        gen, hal = out[2 * k], out[2 * k + 1]
        want = outside(sg.hall)
        for route, rec in (("GEN", gen), ("HAL", hal)):
            assert rec["error"] == "0", (sg.xhm(), route, rec["message"])
            if frozenset(want) in tabulated:
                check_named(rec, want, sg.number, tabulated, (sg.xhm(), route))
            else:
                # A setting the table does not hold (gemmi's C 4 2 2, I 1 21 1,
                # P 21212(a) and the like): its operators, no number.
                assert full_set(rec) == want and rec["numspg"] == 0, (sg.xhm(), route)
        assert gen["setting"] == ("Tabulated Setting" if gen["numspg"] else "Non-standard Setting")
        assert hal["setting"] == "Generated from Hall symbol"


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(CHUNKS))
def test_origin_shifts_in_twelfths_and_eighths(tool, tabulated, part):
    settings = part_of(list(gemmi.spacegroup_table()), part)
    rng = random.Random(8200 + part)
    cases = []
    for sg in settings:
        for den in (12, 12, 12, 8, 8, 8):
            shift = tuple(Fraction(rng.randrange(den), den) for _ in range(3))
            cases.append((sg, shift, gemmi_list(sg, shift)))
    out = [parse_group(x) for x in
           run(tool, [f"setsg| |GEN|{';'.join(op_text(r, t) for r, t in ops)}|0" for _, _, ops in cases])]
    refused = built = 0
    for (sg, shift, ops), rec in zip(cases, out):
        label = (sg.xhm(), shift)
        off = [op_text(r, t) for r, t in ops if not in_twelfths(t)]
        if off:
            # Refused at the first operator whose translation is not in
            # twelfths, before anything is built.
            assert (rec["error"], rec["message"]) == ("1", REFUSAL.format(off[0])), label
            assert rec["multip"] == 0 and rec["symop_size"] == "absent" and rec["numspg"] == 0, label
            refused += 1
            continue
        assert rec["error"] == "0", (label, rec["message"])
        want = key_set(ops)
        assert full_set(rec) == want, label
        if rec["numspg"]:
            check_named(rec, want, sg.number, tabulated, label)
        else:
            assert frozenset(want) not in tabulated, label
            assert (rec["setting"], rec["spg_symb"]) == ("Non-standard Setting", "Unknown"), label
        built += 1
    # Both outcomes occur (a sample of a few settings may hold only groups
    # that no shift by eighths takes off the twelfths, such as P 1).
    assert built and (refused or os.environ.get("VTLO_SWEEP_SAMPLE"))


IMPLIED = " Legacy_Group_From_Generators: the generators imply a centring translation not given among them"
FULL_TABLE = " Dimension of Table exceeded (II):    25"
IDENTITY = (1, 0, 0, 0, 1, 0, 0, 0, 1)
DECIMALS = {"1/2": "0.5", "1/3": "0.3333", "2/3": "0.6667", "1/6": "0.1667", "5/6": "0.8333", "1/4": "0.25",
            "3/4": "0.75"}


def product(a, b):
    (ra, ta), (rb, tb) = a, b
    return (tuple(sum(ra[3 * i + k] * rb[3 * k + j] for k in range(3)) for i in range(3) for j in range(3)),
            tuple((sum(ra[3 * i + k] * tb[k] for k in range(3)) + ta[i]) % 1 for i in range(3)))


def closure(gens):
    """The operators generated by gens (rot, exact translation in [0, 1)),
    with translations modulo whole periods."""
    group = {(IDENTITY, (Fraction(0),) * 3)}
    frontier = list(group)
    while frontier:
        frontier = [c for c in {product(a, g) for a in frontier for g in gens} if c not in group]
        group.update(frontier)
    return group


def generating_set(ops, rng):
    """The operators of a random order that add to the group of those before
    them, until they generate ops."""
    pool = [op for op in ops if op[0] != IDENTITY or any(op[1])]
    rng.shuffle(pool)
    gens, group = [], closure([])
    for op in pool:
        if op not in group:
            gens.append(op)
            group = closure(gens)
    assert group == set(ops)
    return gens


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(CHUNKS))
def test_generating_sets_in_origin_shifts(tool, tabulated, part):
    """Every setting of gemmi's table at a seeded origin shift by twelfths,
    given as a random set of generators (translations as fractions or to four
    decimals), once with its centring vectors among them and once without
    (the rest then generates the group or a subgroup without the centring):
    the result is the group the generators generate, or, when that holds a
    pure translation they do not give, possibly the refusal saying so (a
    pair of operators of one rotation shows it, and the group is built with
    it). Never another
    group (an inversion that does not take the others' group onto itself, as
    in I 41/a or B m m b at another origin without their centring, gave half
    the operators and no group). A group of more than 24 operators for each
    pure translation given can fill the generator table (when no inversion
    comes out of the generators before they are closed)."""
    settings = part_of(list(gemmi.spacegroup_table()), part)
    rng = random.Random(8210 + part)
    cases = []
    for sg in settings:
        shift = tuple(Fraction(rng.randrange(12), 12) for _ in range(3))
        ops = gemmi_list(sg, shift)
        centring = [op for op in ops if op[0] == IDENTITY and any(op[1])]
        gens = [g for g in generating_set(ops, rng) if g not in centring]
        for chosen in (centring + gens, gens):
            group = closure(chosen)
            implied = any(r == IDENTITY and any(t) and (r, t) not in chosen for r, t in group)
            texts = ["x,y,z"] + [op_text(r, t) for r, t in chosen]
            if rng.random() < 0.5:
                for exact, decimal in DECIMALS.items():
                    texts = [text.replace("+" + exact, "+" + decimal) for text in texts]
            given = 1 + sum(1 for r, t in chosen if r == IDENTITY)
            cases.append((sg, shift, sorted(group), implied, given, texts))
    out = [parse_group(x) for x in run(tool, [f"setsg| |GEN|{';'.join(t)}|0" for *_, t in cases])]
    built = refused = 0
    for (sg, shift, group, implied, given, texts), rec in zip(cases, out):
        label = (sg.xhm(), shift, texts)
        if rec["error"] == "1" and rec["message"] == FULL_TABLE:
            # more than 24 operators for each lattice translation given
            assert len(group) // given > 24, label
            continue
        if rec["error"] == "1":
            # pure translations the pairs of equal rotations do not show
            assert implied and rec["message"] == IMPLIED, (label, rec["message"])
            refused += 1
            continue
        assert rec["error"] == "0", (label, rec["message"])
        want = key_set(group)
        assert full_set(rec) == want, label
        if rec["numspg"]:
            assert frozenset(want) in tabulated, label
            check_named(rec, want, tabulated[frozenset(want)][0]["number"], tabulated, label)
        else:
            assert frozenset(want) not in tabulated, label
        built += 1
    assert built and (refused or os.environ.get("VTLO_SWEEP_SAMPLE"))


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(CHUNKS))
def test_special_positions_of_settings_whatever_route(tool, rows, tabulated, part):
    """Every entry set up from its Hall symbol (and the entries reached by a
    group number) has the special positions of its setting: those of the
    table row of a setting of the same operators, cctbx's."""
    wyckoff = set(run(tool, ["wyctab"])[0].split("|"))
    todo = part_of(rows, part)
    numbers = sorted({r["number"] for r in todo})
    requests = [f"setsg|{r['hall']}|HAL|~|0" for r in todo] + [f"setsg|{n}|~|~|0" for n in numbers]
    labels = [r["hm"] for r in todo] + numbers
    rng = random.Random(8206 + part)
    for label, line in zip(labels, run(tool, requests)):
        rec = parse_group(line)
        assert rec["error"] == "0", (label, rec["message"])
        assert rec["numspg"] > 0, label
        if any(x["hm"] in wyckoff for x in tabulated[frozenset(full_set(rec))]):
            check_special_positions(rec, rec["hall"], rng, label)
        else:
            assert rec["num_orbit"] == 0, label


@pytest.mark.sweep
def test_tetragonal_symbols_on_c_and_f_cells_against_cctbx(tool):
    """Each tetragonal type of gemmi's table named on the cell a - b, a + b, c
    (C for P, F for I; the second and third directions exchanged, a plane n
    normal to c of P written a, the a of I written d) reads as cctbx's group
    in that cell."""
    by_number = {}
    for sg in gemmi.spacegroup_table():
        if 75 <= sg.number <= 142:
            by_number.setdefault(sg.number, []).append(sg)
    names = []
    for number, entries in sorted(by_number.items()):
        sg = next((s for s in entries if s.ext == "2"), entries[0])
        words = sg.hm.split()
        first = words[1]
        if "/" in first:
            axis, plane = first.split("/")
            first = axis + "/" + {"n": "a", "a": "d"}.get(plane, plane)
        names.append((" ".join([{"P": "C", "I": "F"}[words[0]], first] + words[3:1:-1]), sg))
    names = sample(names)
    cb = sgtbx.change_of_basis_op("a-b,a+b,c")
    for (name, sg), line in zip(names, run(tool, [f"setsg|{n}|HMS|~|0" for n, _ in names])):
        rec = parse_group(line)
        assert rec["error"] == "0", (name, rec["message"])
        theirs = cctbx_ops(sgtbx.space_group_info("Hall: " + sg.hall).change_basis(cb).group())
        assert full_set(rec) == theirs, (name, sg.hm)
        assert rec["lattice_symbol"] == "t" + name[0], name


# Regression cases, with their exact outcomes.

SHIFT = (Fraction(3, 4), Fraction(3, 8), Fraction(1, 8))


@pytest.mark.parametrize("hm,first", [
    ("P -3", "-y+1/8,x-y,z"), ("P 32", "-y+1/8,x-y,z+2/3"), ("P 3 1 2", "-y+1/8,x-y,z"),
    ("P 31 1 2", "-y+1/8,x-y,z+1/3"), ("P 32 1 2", "-y+1/8,x-y,z+2/3"), ("R 3 c", "-y+1/8,x-y,z"),
    ("P -3 1 c", "-y+1/8,x-y,z"),
])
def test_eighths_refused_naming_the_operator(tool, hm, first):
    ops = gemmi_list(gemmi.find_spacegroup_by_name(hm), SHIFT)
    rec = parse_group(run(tool, [f"setsg| |GEN|{';'.join(op_text(r, t) for r, t in ops)}|0"])[0])
    assert (rec["error"], rec["message"]) == ("1", REFUSAL.format(first))
    assert (rec["multip"], rec["numspg"], rec["symop_size"], rec["spg_symb"]) == (0, 0, "absent", "")


@pytest.mark.parametrize("texts,named", [
    ("x,y,z;x+1/1000,y,z;-x,-y,-z", "x+1/1000,y,z"),
    ("x,y,z;-x+0.125,-y,-z", "-x+0.125,-y,-z"),
    ("-x+1/24,-y,-z", "-x+1/24,-y,-z"),
])
def test_translations_off_the_twelfths_refused(tool, texts, named):
    rec = parse_group(run(tool, [f"setsg| |GEN|{texts}|0"])[0])
    assert (rec["error"], rec["message"], rec["multip"]) == ("1", REFUSAL.format(named), 0)


@pytest.mark.parametrize("third", ["1/3", "0.3333", "0.333", "0.33333"])
def test_translations_to_three_decimals_read_as_twelfths(tool, third):
    rec = parse_group(run(tool, [f"setsg| |GEN|-y,x-y,z+{third}|0"])[0])
    assert rec["error"] == "0", rec["message"]
    assert (rec["numspg"], rec["hall"], rec["setting"]) == (144, "P 31", "Tabulated Setting")
    assert full_set(rec) == outside("P 31")


@pytest.mark.parametrize("hm,number,hall", [
    ("C m c a", 64, "-C 2bc 2"), ("C m m a", 67, "-C 2b 2"), ("C c c a:2", 68, "-C 2b 2bc"),
    ("I b a m", 72, "-I 2 2ab"), ("P 31 1 2", 151, "P 31 2c (0 0 1)"), ("P 32 1 2", 153, "P 32 2c (0 0 -1)"),
    ("P 61 2 2", 178, "P 61 2 (0 0 -1)"), ("P 65 2 2", 179, "P 65 2 (0 0 1)"), ("P 62 2 2", 180, "P 62 2c (0 0 1)"),
    ("P 64 2 2", 181, "P 64 2c (0 0 -1)"), ("F -4 3 c", 219, "F -4c 2 3"), ("F m -3 c", 226, "-F 4c 2 3"),
    ("F d -3 c:1", 228, "F 4d 2 3 -1cd"), ("F d -3 c:2", 228, "-F 4cvw 2vw 3"), ("R 3 2:R", 155, "P 3* 2"),
    ("R 3 m:R", 160, "P 3* -2"), ("R 3 c:R", 161, "P 3* -2n"), ("R -3 m:R", 166, "-P 3* 2"),
    ("R -3 c:R", 167, "-P 3* 2n"),
])
def test_standard_settings_from_their_operators(tool, rows, hm, number, hall):
    sg = gemmi.find_spacegroup_by_name(hm)
    texts = [op_text(r, t) for r, t in gemmi_list(sg)]
    rec = parse_group(run(tool, [f"setsg| |GEN|{';'.join(texts)}|0"])[0])
    row = next(r for r in rows if r["hall"] == hall)
    assert rec["error"] == "0", rec["message"]
    assert (rec["numspg"], rec["hall"], rec["setting"]) == (number, hall, "Tabulated Setting")
    assert rec["spg_symb"].upper() == row["hm"] and rec["info"] == row["choice"]
    assert full_set(rec) == outside(sg.hall) == outside(hall)
    assert rec["num_orbit"] > 0


@pytest.mark.parametrize("spelling,number,hall,symbol", [
    ("-C 2ac 2", 64, "-C 2bc 2", "C m c a"), ("-I 2 2c", 72, "-I 2 2ab", "I b a m"),
    ("P 31 2 (0 0 4)", 151, "P 31 2c (0 0 1)", "P 31 1 2"), ("P 61 2 (0 0 5)", 178, "P 61 2 (0 0 -1)", "P 61 2 2"),
    ("-F 4ud 2vw 3", 228, "-F 4cvw 2vw 3", "F d -3 c"), ("-F 4a 2 3", 226, "-F 4c 2 3", "F m -3 c"),
    ("C 2 2 -1ac", 68, "C 2 2 -1bc", "C c c a:1"),
])
def test_hall_spellings_of_tabulated_settings(tool, spelling, number, hall, symbol):
    for mode in ("HAL", "~"):
        rec = parse_group(run(tool, [f"setsg|{spelling}|{mode}|~|0"])[0])
        assert rec["error"] == "0", rec["message"]
        assert (rec["numspg"], rec["hall"], rec["spg_symb"], rec["setting"]) == \
            (number, hall, symbol, "Generated from Hall symbol"), mode
        assert full_set(rec) == outside(spelling) == outside(hall)
        assert rec["num_orbit"] > 0


@pytest.mark.parametrize("hm,shift", [
    ("R -3 m:R", (Fraction(5, 6), Fraction(1, 3), Fraction(1, 3))),
    ("R -3 c:R", (Fraction(11, 12), Fraction(1, 3), Fraction(0))),
])
def test_shifted_rhombohedral_axes_built(tool, hm, shift):
    ops = gemmi_list(gemmi.find_spacegroup_by_name(hm), shift)
    rec = parse_group(run(tool, [f"setsg| |GEN|{';'.join(op_text(r, t) for r, t in ops)}|0"])[0])
    assert rec["error"] == "0", rec["message"]
    assert full_set(rec) == key_set(ops)
    assert (rec["numspg"], rec["spg_symb"], rec["setting"], rec["centred"], rec["multip"]) == \
        (0, "Unknown", "Non-standard Setting", 0, 12)


@pytest.mark.parametrize("symbol,hall,basis,op", [
    ("C 4 2 21", "C 4a 2", "P 4 21 2", "-y,-x+1/2,-z"),
    ("C -4 2 b", "C -4 2ya", "P -4 b 2", "-x,y+1/2,-z"),
])
def test_c_cell_tetragonal_symbols_as_gemmi_and_cctbx_read_them(tool, symbol, hall, basis, op):
    assert gemmi.find_spacegroup_by_name(symbol).hall == hall
    theirs = cctbx_ops(sgtbx.space_group_info(basis).change_basis(sgtbx.change_of_basis_op("a-b,a+b,c")).group())
    assert outside(hall) == theirs
    rec = parse_group(run(tool, [f"setsg|{symbol}|HMS|~|0"])[0])
    assert rec["error"] == "0", rec["message"]
    assert full_set(rec) == theirs
    assert op in rec["texts"]


def test_special_positions_of_a_group_set_by_its_hall_symbol(tool):
    hall, number, symbol = (parse_group(x) for x in
                            run(tool, ["setsg|-P 2ybc|HAL|~|0", "setsg|14|~|~|0", "setsg|P 21/c|~|~|0"]))
    assert symbol["num_orbit"] == 4
    for rec in (hall, number):
        assert (rec["numspg"], rec["spg_symb"], rec["num_orbit"]) == (14, "P 1 21/c 1", 4)
        assert rec["orbits"] == symbol["orbits"]
