"""The older module's space-group constructor against gemmi 0.5.7 and cctbx
(live, under /usr/bin/python3), every entry of its 612-setting table by each
route of recognition:

- Hermann-Mauguin symbol with no option, with "HMS" and "hms"; Hall symbol
  with "HAL" and recognised alone; group number with and without a setting
  suffix; "ITC" by number and by symbol; "GEN" from generators picked from
  gemmi's operations; "FIX" from gemmi's full list;
- each record: the block order of its operators, the multip formula,
  translations in [0, 1), texts that read back to the operators, and its
  fields against gemmi (operations, centring, centrosymmetry, crystal system,
  axes) and the table entry (number, symbols, Laue class, point group,
  asymmetric unit, setting text).
The driver is tests/legacy/crystallographic_symmetry/legacy_spacegroup_tool.cpp. The sweep is split
into chunks of the table; with VTLO_SWEEP_SAMPLE set each chunk takes every
25th entry.
"""
import os

import gemmi
import pytest

from test_legacy_hall_groups import CENTRING, DEN, outside

TOOL = "legacy_spacegroup_tool"
FAMILY = {"triclinic": "a", "monoclinic": "m", "orthorhombic": "o", "tetragonal": "t", "trigonal": "h",
          "hexagonal": "h", "cubic": "c"}
FORCED_HALL = {211, 213, 215, 375, 429, 457, 463}
# Of these, the fixed rules read the three settings of group 31 into a list
# that is no group (option "HMS" keeps the rules); B B M B and the tetragonal
# C and F cells (C 4 2 21, C -4 2 D, F -4 D 2) they read right.
HM_NO_GROUP = FORCED_HALL - {375, 429, 457, 463}
CHUNKS = 8
NUM_GEN = [(2, 0), (15, 1), (74, 2), (88, 1), (142, 2), (148, 1), (167, 2), (176, 1), (194, 2), (230, 3)]
# Tabulated symbols whose operators, read from the Hermann-Mauguin symbol by
# the fixed rules, put the origin elsewhere than the table's Hall symbol (the
# same group type, gemmi's number).


def run(tool, requests):
    out = tool(TOOL, input_text="".join(r + "\n" for r in requests)).splitlines()
    assert len(out) == len(requests)
    return out


def parse_ops(field):
    ops = []
    for o in field.split(";") if field else []:
        v = o.split()
        ops.append((tuple(int(x) for x in v[:9]), tuple(round(float(x) * DEN) for x in v[9:])))
    return ops


def parse_group(line):
    rec = {}
    for item in line.split("\t"):
        if "=" in item:
            k, v = item.split("=", 1)
            rec[k] = v
    rec["ops"] = parse_ops(rec.get("symop", ""))
    rec["texts"] = rec["symb_op"].split(";") if rec.get("symb_op") else []
    for k in ("numspg", "num_lat", "centred", "numops", "multip", "num_gen", "num_orbit"):
        rec[k] = int(rec[k])
    return rec


def table(tool):
    rows = []
    for k, item in enumerate(run(tool, ["settab"])[0].split("|"), start=1):
        num, hm, hall, laue, pg, asu, choice = item.split("#")
        rows.append({"entry": k, "number": int(num), "hm": hm, "hall": hall, "laue": int(laue), "pg": int(pg),
                     "asu": [int(x) for x in asu.split()], "choice": choice})
    assert len(rows) == 612
    return rows


def chunk(rows, i):
    part = rows[i::CHUNKS]
    return part[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else part


def op_key(rot, t24):
    return (tuple(rot), tuple(x % DEN for x in t24))


def gemmi_ops(hall):
    return outside(hall)


def gemmi_op_from(rot, t24):
    op = gemmi.Op()
    op.rot = [[rot[3 * i + j] * DEN for j in range(3)] for i in range(3)]
    op.tran = [t24[i] % DEN for i in range(3)]
    return op


def full_set(rec):
    return {op_key(r, t) for r, t in rec["ops"]}


def expected_num_gen(number):
    for top, n in NUM_GEN:
        if number <= top:
            return n
    raise AssertionError(number)


def hall_generators(hall):
    """The matrix symbols of a Hall symbol that count as generators (a "-1"
    with translation letters is read with the rest cut away)."""
    words = hall.split("(")[0].split()[1:]
    if words and words[-1].startswith("-1") and len(words[-1]) > 2:
        words.pop()
    return len(words)


def first_with_hall(rows, hall):
    for r in rows:
        if r["hall"].upper() == hall.upper():
            return r
    return None


def check_invariants(rec, fixed=False):
    """Block order, multip formula, translations in [0, 1), texts reading back."""
    n, nl, ops = rec["numops"], rec["num_lat"], rec["ops"]
    assert rec["error"] == "0", rec["message"]
    assert len(ops) == rec["multip"] == len(rec["texts"])
    assert all(0 <= x < DEN for _, t in ops for x in t)
    for (r, t), text in zip(ops, rec["texts"]):
        g = gemmi.Op(text)
        assert op_key([x // DEN for row in g.rot for x in row], list(g.tran)) == op_key(r, t), text
    lat = [float(x) for x in rec["lat_tr"].split()]
    vectors = [tuple(round(lat[3 * j + i] * DEN) for i in range(3)) for j in range(nl)]
    assert nl >= 1 and vectors[0] == (0, 0, 0)
    if fixed:
        assert rec["multip"] == n
        return vectors
    centric = rec["centred"] != 1
    assert rec["multip"] == n * nl * (2 if centric else 1)
    assert ops[0] == ((1, 0, 0, 0, 1, 0, 0, 0, 1), (0, 0, 0))
    m = n
    if centric:
        c = [round(float(x) * DEN) for x in rec["centre_coord"].split()]
        for k in range(n):
            r, t = ops[k]
            assert op_key(ops[n + k][0], ops[n + k][1]) == op_key([-x for x in r], [2 * c[i] - t[i] for i in range(3)])
        m = 2 * n
    for j in range(1, nl):
        for k in range(m):
            r, t = ops[k]
            assert op_key(*ops[j * m + k]) == op_key(r, [t[i] + vectors[j][i] for i in range(3)])
    return vectors


def check_against_outside(rec, hall, route):
    """Operations, centring, centrosymmetry, system and axes against gemmi or cctbx."""
    want = gemmi_ops(hall)
    assert full_set(rec) == want, (route, hall)
    vectors = check_invariants(rec)
    assert {op_key((1, 0, 0, 0, 1, 0, 0, 0, 1), v) for v in vectors} == \
        {k for k in want if k[0] == (1, 0, 0, 0, 1, 0, 0, 0, 1)}, route
    inversions = [t for r, t in want if r == (-1, 0, 0, 0, -1, 0, 0, 0, -1)]
    if not inversions:
        assert rec["centred"] == 1 and rec["centre"] == "Acentric"
    elif rec["centred"] == 2:
        assert (0, 0, 0) in inversions and rec["centre"] == "Centric (-1 at origin)"
    else:
        # An inversion off the origin (a centred lattice may hold one at the origin as well).
        assert rec["centred"] == 0
        c = tuple(round(2 * float(x) * DEN) % DEN for x in rec["centre_coord"].split())
        assert c in inversions and c != (0, 0, 0)
        assert rec["centre"] == "Centric (-1 not at origin)  Gen(-1):" + rec["texts"][rec["numops"]]
    sg = gemmi.find_spacegroup_by_ops(gemmi.GroupOps([gemmi_op_from(r, t) for r, t in rec["ops"]]))
    system = sg.crystal_system_str() if sg else None
    if system:
        assert rec["crystalsys"].lower() == system, route
        assert rec["lattice_symbol"][0] == FAMILY[system]
    letter = hall.lstrip("-").strip()[0].upper()
    assert rec["spg_lat"] == letter and rec["lattice_symbol"][1] == letter
    hexagonal_axes = system in ("trigonal", "hexagonal") and "*" not in hall
    assert rec["hexagonal"] == ("1" if hexagonal_axes else "0"), route
    assert rec["hexa"] == rec["hexagonal"]


def check_table_data(rec, row, setting, names):
    assert rec["numspg"] == row["number"]
    hm = row["hm"]
    colon = hm.find(":")
    stop = colon if colon >= 0 else len(hm)
    assert rec["spg_symb"] == hm[0] + hm[1:stop].lower() + hm[stop:]
    assert rec["hall"] == row["hall"]
    assert rec["info"] == row["choice"]
    assert rec["setting"] == setting
    au = [float(x) for x in rec["asym_unit"].split()]
    assert [round(x * 24) for x in au] == row["asu"]
    # One Laue and point-group text per table number, whatever the route.
    assert names.setdefault(("laue", row["laue"]), rec["laue"]) == rec["laue"]
    assert names.setdefault(("pg", row["pg"]), rec["pg"]) == rec["pg"]


@pytest.fixture(scope="module")
def rows(tool):
    return table(tool)


@pytest.fixture(scope="module")
def names():
    return {}


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(CHUNKS))
def test_symbol_routes_every_setting(tool, rows, names, part):
    todo = chunk(rows, part)
    requests = []
    for r in todo:
        requests += [f"setsg|{r['hm']}|~|~|0", f"setsg|{r['hm']}|HMS|~|0", f"setsg|{r['hm'].lower()}|hms|~|0",
                     f"setsg|{r['hall']}|HAL|~|0", f"setsg|{r['hall']}|~|~|0", f"setsg|{r['hm']}|~|~|1"]
    out = [parse_group(x) for x in run(tool, requests)]
    other = set()
    for k, r in enumerate(todo):
        recs = out[6 * k:6 * k + 6]
        hm_row = next(x for x in rows if x["hm"] == r["hm"])
        hall_row = first_with_hall(rows, r["hall"])
        for route, rec in zip(("none", "HMS", "hms", "HAL", "hall alone", "prefer_hall"), recs):
            colon = ":" in r["hm"]
            via_hall = route in ("HAL", "hall alone", "prefer_hall") or colon or (
                route == "none" and hm_row["entry"] in FORCED_HALL)
            row = hall_row if route in ("HAL", "hall alone") else hm_row
            if route == "hall alone" and any(x["hm"] == r["hall"].upper()[:12] for x in rows):
                row = next(x for x in rows if x["hm"] == r["hall"].upper()[:12])
                via_hall = row["entry"] in FORCED_HALL or ":" in row["hm"]
            if via_hall:
                check_against_outside(rec, row["hall"], (route, r["hm"]))
                check_table_data(rec, row, "Generated from Hall symbol", names)
                assert rec["num_gen"] == hall_generators(row["hall"]), (route, r["hm"])
            else:
                check_invariants(rec)
                want = gemmi_ops(row["hall"])
                if full_set(rec) != want:
                    assert route in ("HMS", "hms")
                    ops = gemmi.GroupOps([gemmi_op_from(a, b) for a, b in rec["ops"]])
                    sg = gemmi.find_spacegroup_by_ops(ops)
                    assert sg is None or sg.number != row["number"]
                    other.add(row["entry"])
                    continue
                else:
                    check_against_outside(rec, row["hall"], (route, r["hm"]))
                check_table_data(rec, row, "IT (Generated from Hermann-Mauguin symbol)", names)
                assert rec["num_gen"] == expected_num_gen(row["number"])
    # Only the settings whose symbols the constructor reads through their Hall
    # symbols (when no option is given) are no group under the fixed rules.
    assert other == {r["entry"] for r in todo if r["entry"] in HM_NO_GROUP}


def ordered_ops(hall):
    """gemmi's operations of a Hall symbol in gemmi's order (cctbx's where gemmi
    does not read the symbol), as (rot, t24)."""
    try:
        ops = list(gemmi.symops_from_hall(hall))
        return [(tuple(x // DEN for row in op.rot for x in row), tuple(x % DEN for x in op.tran)) for op in ops]
    except (RuntimeError, ValueError):
        return sorted(outside(hall))


def mul(a, b):
    ra, ta = a
    rb, tb = b
    r = tuple(sum(ra[3 * i + k] * rb[3 * k + j] for k in range(3)) for i in range(3) for j in range(3))
    t = tuple((sum(ra[3 * i + k] * tb[k] for k in range(3)) + ta[i]) % DEN for i in range(3))
    return (r, t)


def closure(gens):
    group = {((1, 0, 0, 0, 1, 0, 0, 0, 1), (0, 0, 0))}
    frontier = list(group)
    while frontier:
        new = []
        for a in frontier:
            for g in gens:
                for c in (mul(a, g), mul(g, a)):
                    if c not in group:
                        group.add(c)
                        new.append(c)
        frontier = new
    return group


def generators(hall):
    """Pure translations first, then each operation not generated by those before it."""
    ops = ordered_ops(hall)
    ident = (1, 0, 0, 0, 1, 0, 0, 0, 1)
    gens = [op for op in ops if op[0] == ident and op[1] != (0, 0, 0)]
    have = closure(gens)
    for op in ops:
        if op not in have:
            gens.append(op)
            have = closure(gens)
    return gens


def text_of(op):
    return gemmi_op_from(*op).triplet()


def default_entry(rows, number):
    first = next(r for r in rows if r["number"] == number)
    return rows[first["entry"]] if ":" in first["hm"] else first


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(CHUNKS))
def test_generator_and_fixed_routes_every_setting(tool, rows, names, part):
    todo = chunk(rows, part)
    requests, lists = [], []
    for r in todo:
        gens = [text_of(op) for op in generators(r["hall"])]
        full = [text_of(op) for op in ordered_ops(r["hall"])]
        lists.append(full)
        requests += [f"setsg| |GEN|{';'.join(gens)}|0", f"setsg| |FIX|{';'.join(full)}|0",
                     f"hallops| |GEN|{';'.join(gens)}"]
    out = run(tool, requests)
    for k, r in enumerate(todo):
        gen = parse_group(out[3 * k])
        fix = parse_group(out[3 * k + 1])
        text = out[3 * k + 2].split("\t")[0][1:-1].strip()
        check_against_outside(gen, r["hall"], ("GEN", r["hm"]))
        # Every tabulated setting is named, by the Hall text of its
        # operators or, where that text is another spelling (an origin
        # shift, rhombohedral axes), by its operators: the record then holds
        # the table's own Hall text, of an entry whose operators are gemmi's.
        assert gen["setting"] == "Tabulated Setting", (r["hm"], text)
        row = first_with_hall(rows, gen["hall"])
        assert row["hall"] == text and row["number"] == r["number"], (r["hm"], text)
        assert gemmi_ops(text) == full_set(gen), (r["hm"], text)
        check_table_data(gen, row, "Tabulated Setting", names)
        # Fixed operators: taken as given, in their order.
        vectors = check_invariants(fix, fixed=True)
        assert fix["texts"] == lists[k] or [gemmi.Op(t).triplet() for t in fix["texts"]] == lists[k]
        assert (fix["numops"], fix["num_gen"]) == (len(lists[k]), len(lists[k]) - 1)
        assert (fix["spg_symb"], fix["hall"], fix["info"], fix["crystalsys"]) == ("unknown", "unknown", "Fixed", "")
        assert fix["setting"] == "Non-Conventional (user-given operators)" and fix["num_orbit"] == 0
        pure = [t for rr, t in ordered_ops(r["hall"]) if rr == (1, 0, 0, 0, 1, 0, 0, 0, 1)]
        assert sorted(vectors) == sorted(pure)
        assert fix["spg_lat"] == ("Z" if len(pure) > 1 else "P")


@pytest.mark.sweep
def test_group_numbers_with_and_without_suffix(tool, rows, names):
    requests, want = [], []
    numbers = list(range(1, 231))
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        numbers = sorted(set(numbers[::9]) | {14, 50, 62, 146, 166, 227})
    # ":1" and ":2" name the origin choices of the groups gemmi gives two;
    # the table's other ":1" rows (P M N B:1 of group 62) are no origin
    # choice, and a number takes neither suffix for them
    two_origins = {sg.number for sg in gemmi.spacegroup_table() if sg.ext == "1"}
    for number in numbers:
        entries = [r for r in rows if r["number"] == number]
        by_suffix = {}
        for r in entries:
            if r["hm"].endswith(":1") and "1" not in by_suffix and number in two_origins:
                by_suffix["1"] = r
                if rows[r["entry"]]["number"] == number:
                    by_suffix["2"] = rows[r["entry"]]
            if r["hm"].endswith(":R") and "r" not in by_suffix:
                by_suffix["r"] = r
                by_suffix["h"] = rows[r["entry"] - 2]
        for suffix in ("", "1", "2", "h", "R", "3"):
            desc = f"{number}:{suffix}" if suffix else str(number)
            expect = default_entry(rows, number) if not suffix else by_suffix.get(suffix.lower())
            for mode in ("~", "ITC"):
                requests.append(f"setsg|{desc}|{mode}|~|0")
                want.append((desc, mode, expect))
    out = [parse_group(x) for x in run(tool, requests)]
    for (desc, mode, expect), rec in zip(want, out):
        if expect is None:
            assert (rec["error"], rec["message"]) == ("1", " Wrong setting suffix: " + desc), (desc, mode)
            assert rec["multip"] == 0 and rec["numspg"] == 0 and rec["symop_size"] == "absent"
            continue
        if mode == "~":
            check_against_outside(rec, expect["hall"], desc)
            check_table_data(rec, expect, "Generated from Hall symbol", names)
        else:
            # The tabulated generators give the default setting (origin choice
            # 2, hexagonal axes); another setting comes from its Hall symbol.
            std = default_entry(rows, expect["number"])
            check_against_outside(rec, expect["hall"], desc)
            check_table_data(rec, expect, "Generated from explicit IT generators" if std is expect
                             else "Generated from Hall symbol", names)


def test_tabulated_generators_by_symbol(tool, rows, names):
    symbols = run(tool, ["itsym"])[0].split("|")
    assert len(symbols) == 230
    out = [parse_group(x) for x in run(tool, [f"setsg|{s}|itc|~|0" for s in symbols])]
    for number, (sym, rec) in enumerate(zip(symbols, out), start=1):
        std = default_entry(rows, number)
        check_against_outside(rec, std["hall"], sym)
        row = next((r for r in rows if r["hm"] == sym.upper()), None)
        if row is None:
            assert rec["numspg"] == 0 and rec["spg_symb"] == sym and rec["setting"] == ""
        else:
            check_table_data(rec, row, "Generated from explicit IT generators", names)


# Standard symbols whose rules put the origin elsewhere than gemmi's setting
# (the same group type); filled from the comparison below.
HM_STANDARD_SHIFTED = set()
FULL_SYMBOLS = {"P 21/n 21/m 21/a": 62, "C 2/m 2/c 21/m": 63, "P 42/n 2/b 2/c": 133, "I 41/a 2/m 2/d": 141,
                "P 1 21/c 1": 14, "P 2/m 2/m 2/m": 47, "P 4/n 21/m 2/m": 129, "P 42/m 2/c 2/m": 132,
                "P -3 2/c 1": 165, "P -3 1 2/c": 163, "P 63/m 2/m 2/c": 194, "P 6/m 2/c 2/c": 192,
                "R -3 2/c": 167, "I 4/m 2/c 2/m": 140}


def test_standard_and_full_symbols_against_gemmi(tool):
    """The short symbol of every type (origin choice 2 and hexagonal axes where
    there is a choice; not the five with the letter e) and a table of full
    symbols, read by the fixed rules: the reduced list expanded by the
    inversion and the centring is gemmi's operation set modulo 1."""
    from test_legacy_hall_groups import expand, parse_hall
    by_number = {}
    for sg in gemmi.spacegroup_table():
        by_number.setdefault(sg.number, []).append(sg)
    # gemmi's symbols are the older ones: none carries the letter e.
    symbols = [(sg.hm, sg) for sg in (next((s for s in entries if s.ext in ("2", "H")), entries[0])
                                      for _, entries in sorted(by_number.items()))]
    assert len(symbols) == 230 and not any("e" in hm for hm, _ in symbols)
    requests = [f"hms|{hm}" for hm, _ in symbols] + [f"hms|{s}" for s in FULL_SYMBOLS]
    out = run(tool, requests)
    shifted = set()
    for (hm, sg), line in zip(symbols, out):
        f = line.split("|")
        res = parse_hall("|".join(f[:7] + ["0 0 0", "0", f[7], f[8]]))
        assert not res["err"], (hm, res["message"])
        ours = expand(res)
        want = {(tuple(x // DEN for row in op.rot for x in row), tuple(x % DEN for x in op.tran))
                for op in sg.operations()}
        if ours != want:
            found = gemmi.find_spacegroup_by_ops(gemmi.GroupOps([gemmi_op_from(r, t) for r, t in ours]))
            assert found is not None and found.number == sg.number, hm
            shifted.add(hm)
    assert shifted == HM_STANDARD_SHIFTED
    for (sym, number), line in zip(FULL_SYMBOLS.items(), out[len(symbols):]):
        f = line.split("|")
        res = parse_hall("|".join(f[:7] + ["0 0 0", "0", f[7], f[8]]))
        found = gemmi.find_spacegroup_by_ops(gemmi.GroupOps([gemmi_op_from(r, t) for r, t in expand(res)]))
        assert found is not None and found.number == number, sym
