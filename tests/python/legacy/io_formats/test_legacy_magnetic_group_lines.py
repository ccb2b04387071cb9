"""Magnetic space groups read from job-file and control-file lines: the
SHUBNIKOV keyword line, magnetic-database description blocks and explicit
operator blocks of control files, whose expansion is checked against
spglib 2.0.2's magnetic groups."""
from fractions import Fraction

import numpy as np
import pytest
import spglib

from test_legacy_shubnikov_group import DEN, ID, MINUS_ID, our_set, request, run, t24  # noqa: F401


def read(tmp_path, meridex, blocks):
    """Each block: (lines, first, last, kind[, letters]); the groups read."""
    reqs = []
    for n, (text, first, last, kind, *letters) in enumerate(blocks):
        path = tmp_path / f"block{n}.txt"
        path.write_text("\n".join(text) + "\n")
        reqs.append(" ".join(["!lines", str(path), str(first), str(last), kind, *letters]))
    return run(reqs, meridex)


def test_shubnikov_keyword_lines(tmp_path, meridex):
    direct = run([request("1023"), request("1023", setting="b,c,a;1/4,0,0", to_std="1"),
                  request("Pnma1'"), request("62", mcif="1")], meridex)
    for g in direct:
        assert not g["error"] and not g["symm_error"], (g["message"], g["symm_message"])
    plain, turned, grey, mx = [our_set(g) for g in direct]
    assert turned != plain
    cases = [
        (["SHUBNIKOV 1023 setting: b,c,a;1/4,0,0 ! rotated cell"], turned),
        (["Shubnikov 1023 setting: b,c,a;1/4,0,0"], turned),  # no "!": the setting still counts
        (["shubnikov 1023"], plain),
        (["SHUBNIKOV 1023 ! setting: b,c,a;1/4,0,0"], plain),  # a setting in the comment is no setting
        (["SHUBNIKOV Pnma1' ! grey"], grey),
    ]
    blocks = [(lines, 1, len(lines), "vtl") for lines, _ in cases]
    # found from line 1 whatever the first line of the range; the first one counts
    blocks.append((["title", "SHUBNIKOV 62", "SHUBNIKOV 1023", "ATOM Fe Fe 0 0 0"], 3, 4, "VTL"))
    blocks.append((["SHUBNIKOV 62"], 1, 1, "vtl", "mx,my,mz"))
    blocks.append((["SPGR P n m a"], 1, 1, "vtl"))
    blocks.append((["SHUBNIKOV Qxyz"], 1, 1, "vtl"))
    got = read(tmp_path, meridex, blocks)
    for (lines, want), g in zip(cases, got):
        assert not g["error"] and our_set(g) == want, (lines, g["message"], g["symm_message"])
    assert got[5]["shub"] == 62 and got[5]["mcif"] == "0"
    assert got[6]["shub"] == 62 and got[6]["mcif"] == "1" and our_set(got[6]) == mx
    assert got[7]["error"] and got[7]["message"] == \
        " Error reading the keyword SHUBNIKOV: the keyword is not found!"
    assert got[7]["ops"] == []
    assert got[8]["error"] and got[8]["message"] == " => The BNS symbol: Qxyz is illegal!"


DB_BLOCK = ["Pnma1'   Magnetic Space Group (BNS)",
            "Transform to standard: a,b,c;0,0,0  <--nonmagnetic setting",
            "Parent space group: Pnma  IT_number:   62   <-- parent",
            "Transform from Parent: a,b,c;0,0,0   <-- origin"]


def test_database_blocks(tmp_path, meridex):
    grey = our_set(run([request("Pnma1'")], meridex)[0])
    bare = ["Pnma1'   Magnetic Space Group", "Transform to standard:   a,b,c;0,0,0   first word only"]
    got = read(tmp_path, meridex, [
        ([DB_BLOCK[0], "Transform to standard: a,b,c;0,0,0"] + DB_BLOCK[2:], 1, 4, "database"),
        (DB_BLOCK, 1, 4, "vtl"),                # the block is recognised whatever the kind
        (["junk"] + DB_BLOCK, 2, 5, "mdx"),
        (bare, 1, 2, "Databases"),               # judged by its first 8 characters
        (DB_BLOCK[:3], 1, 3, "database"),       # a parent line without the transformation line
        (["Pnma1' group", DB_BLOCK[1]], 1, 2, "database"),
        ([DB_BLOCK[0], "Transform: a,b,c;0,0,0 <--nonmagnetic"], 1, 2, "database"),
    ])
    for g in got[:5]:
        assert not g["error"], (g["message"], g["symm_message"])
        assert our_set(g) == grey
    assert (got[0]["parent_symb"], got[0]["parent_num"], got[0]["trn_from_parent"]) == ("Pnma", 62, "a,b,c;0,0,0")
    assert got[1]["parent_num"] == 62 and got[2]["parent_num"] == 62
    assert (got[3]["parent_symb"], got[3]["parent_num"]) == ("Pnma", 62)  # from the database
    assert (got[4]["parent_symb"], got[4]["parent_num"], got[4]["trn_from_parent"]) == ("Pnma", 62, "")
    assert got[5]["error"] and got[5]["message"] == \
        " The Magnetic Space Group symbol is not provided in the MDX/VTL file!"
    assert got[6]["error"] and got[6]["message"] == \
        " The transformation to standard is needed even if it is: a,b,c;0,0,0"


def mdx_block(ops, code, cent, anti, head=None):
    lines = head or ["P_C2/m  number:12.63 <--Magnetic Space Group", "Transform to standard: a,b,c;0,0,0",
                     "Parent Space Group: C2/m  IT_number: 12", "Transform from Parent: a,b,c;0,0,0"]
    lines = list(lines) + ["! N_ops  Centring  N_Clat  N_Alat", f"{len(ops)} {code} {len(cent)} {len(anti)}"]
    if cent:
        lines.append("Centring vectors")
        lines += [" ".join(f"{x:.6f}" for x in v) for v in cent]
    if anti:
        lines.append("Anti-Centring vectors")
        lines += [" ".join(f"{x:.6f}" for x in v) for v in anti]
    return lines + ["! the operators"] + ops


def test_mdx_expansion_order_and_fields(tmp_path, meridex):
    # N = 2: the third operator line is not read
    lines = mdx_block(["SHSYM  x,y,z,+1", "SHSYM -x+1.25,y,-z,-1 ! a comment", "SHSYM x,-y,z,+1"], 2,
                      [(0.5, 0.5, 0)], [(0, 0, 0.5)])
    lines[5] = "2 2 1 1"
    g = read(tmp_path, meridex, [(lines, 1, len(lines), "mdx")])[0]
    assert not g["error"], g["message"]
    assert (g["bns_symb"], g["bns_num"], g["type"], g["parent_symb"], g["parent_num"]) == \
        ("P_C2/m", "12.63", 4, "C2/m", 12)
    assert (g["trn_to_std"], g["trn_from_parent"]) == ("a,b,c;0,0,0", "a,b,c;0,0,0")
    assert (g["num_lat"], g["num_alat"], g["centred"], g["num_ops"], g["multiplicity"]) == (2, 1, 2, 2, 12)
    assert g["lat"] == [(0, 0, 0), (0.5, 0.5, 0)] and g["alat"] == [(0, 0, 0.5)]
    r1, r2 = np.eye(3, dtype=int), np.diag([-1, 1, -1])
    base = [(r1, np.zeros(3), 1), (r2, np.array([1.25, 0, 0]), -1)]
    want = list(base) + [(-r, (-t) % 1, s) for r, t, s in base]
    m = list(want)
    want += [(r, (t + [0.5, 0.5, 0]) % 1, s) for r, t, s in m]
    want += [(r, (t + [0, 0, 0.5]) % 1, -s) for r, t, s in m]
    for k, (o, (r, t, s)) in enumerate(zip(g["ops"], want), start=1):
        assert o["rot"] == tuple(r.flatten()) and o["phas"] == s, k
        assert np.allclose(o["tr"], t, atol=1e-6), k
    assert g["ops"][1]["tr"] == (1.25, 0, 0)  # read operators keep their translations
    assert all(0 <= x < 1 for o in g["ops"][2:] for x in o["tr"])
    assert [o["xyz"] for o in g["ops"][:4]] == ["x,y,z", "-x+1.25,y,-z", "-x,-y,-z", "x+3/4,-y,z"]
    assert g["ops"][0]["mxyz"] == "u,v,w" and g["ops"][8]["mxyz"] == "-u,-v,-w"


def moment_text(m, letters):
    rows = []
    for i in range(3):
        t = ""
        for j in range(3):
            c = m[i][j]
            if c:
                t += ("+" if c > 0 and t else "") + ("-" if c < 0 else "") + letters[j]
        rows.append(t or "0")
    return ",".join(rows)


def xyz_text(r, t):
    rows = []
    for i in range(3):
        s = ""
        for j in range(3):
            if r[i][j]:
                s += ("+" if r[i][j] > 0 and s else "") + ("-" if r[i][j] < 0 else "") + "xyz"[j]
        f = Fraction(int(round(t[i] * DEN)) % DEN, DEN)
        if f:
            s += f"+{f}"
        rows.append(s)
    return ",".join(rows)


def spglib_ops(uni):
    d = spglib.get_magnetic_symmetry_from_database(uni)
    return [(np.array(r, dtype=int), np.array(t) % 1, -1 if rev else 1)
            for r, t, rev in zip(d["rotations"], d["translations"], d["time_reversals"])]


def reduced(ops):
    """Coset representatives modulo the pure translations, anti-translations
    and (code 2) the inversion at the origin."""
    cent = [t for r, t, s in ops if (r == np.eye(3)).all() and s == 1 and t.any()]
    anti = [t for r, t, s in ops if (r == np.eye(3)).all() and s == -1]
    code = 2 if any((r == -np.eye(3)).all() and not t.any() and s == 1 for r, t, s in ops) else 1
    key = lambda r, t, s: (tuple(r.flatten()), t24(t), s)  # noqa: E731
    covered, reps = set(), []
    for r, t, s in ops:
        if key(r, t, s) in covered:
            continue
        reps.append((r, t, s))
        images = [(r, t, s)] + ([(-r, (-t) % 1, s)] if code == 2 else [])
        for rr, tt, ss in list(images):
            covered.add(key(rr, tt, ss))
            for c in cent:
                covered.add(key(rr, (tt + c) % 1, ss))
            for a in anti:
                covered.add(key(rr, (tt + a) % 1, -ss))
    return reps, code, cent, anti


@pytest.mark.parametrize("form", ["xyz", "u", "mx"])
def test_mdx_blocks_of_spglib_groups_expand_to_their_operators(tmp_path, meridex, form):
    # a few groups of each type, centred and not, with -1 and without
    sample = [3, 7, 30, 80, 120, 300, 560, 600, 900, 1100, 1250, 1300, 1420, 1490, 1560, 1640]
    blocks = []
    wants = []
    for uni in sample:
        ops = spglib_ops(uni)
        reps, code, cent, anti = reduced(ops)
        lines = []
        for r, t, s in reps:
            m = int(round(np.linalg.det(r))) * s * r
            op = xyz_text(r, t)
            if form == "xyz":
                lines.append(f"SYMM {op},{s:+d}")
            elif form == "u":
                lines.append(f"SYMM {op} {moment_text(m, 'uvw')}")
            else:
                lines.append(f"SYMM {op} {moment_text(m, ['mx', 'my', 'mz'])} {s:+d}")
        head = ["X  number:0.0 <--Magnetic Space Group"]
        text = mdx_block(lines, code, cent, anti, head)
        blocks.append((text, 1, len(text), "mdx"))
        wants.append(frozenset((tuple(r.flatten()), t24(t), s) for r, t, s in ops))
    for uni, g, want in zip(sample, read(tmp_path, meridex, blocks), wants):
        assert not g["error"], (uni, g["message"])
        assert len(g["ops"]) == g["multiplicity"] == len(want), uni
        assert our_set(g) == want, uni
        if form == "mx":
            assert g["mcif"] == "1" and g["ops"][0]["mxyz"] == "mx,my,mz"


def test_mdx_messages(tmp_path, meridex):
    ok = mdx_block(["SYMM x,y,z,+1"], 1, [], [])
    bad_t = mdx_block(["SYMM x,y,z,+1", "SYMM -x,-y,z,q"], 1, [], [])
    cases = [
        (["P1 number: 1.1 group"] + ok[1:], " The Magnetic Space Group symbol is not provided in the MDX file!"),
        ([l for l in ok if not l.startswith("! N_ops")],
         " The number of symmetry operators is not provided in the MDX file!"),
        (ok[:5] + ["0 1 0 0"] + ok[6:], " The number of symmetry operators is not provided in the MDX file!"),
        (ok[:5] + ["1 1"] + ok[6:], " The number of symmetry operators is not provided in the MDX file!"),
        (ok[:5], " The number of symmetry operators is not provided in the MDX file!"),
        (ok[:5] + ["1 3 0 0"] + ok[6:], " Wrong operator counts in the MDX file"),
        (ok[:5] + ["-1 1 0 0"] + ok[6:], " Wrong operator counts in the MDX file"),
        (ok[:5] + ["1 1 -1 0"] + ok[6:], " Wrong operator counts in the MDX file"),
        (ok[:5] + ["1000 1000 0 0"] + ok[6:], " Wrong operator counts in the MDX file"),
        (ok[:5] + ["1 1 1 0"] + ok[6:], " 'Centring vectors' line is not provided in the MDX file!"),
        (ok[:5] + ["1 1 0 1", "Centring vectors", "0 0 0.5"] + ok[6:],
         " 'Anti-Centring vectors' line is not provided in the MDX file!"),
        (ok[:5] + ["1 1 1 0", "Centring vectors", "0.5 half 0"] + ok[6:],
         " Error reading a centring translation in line: 0.5 half 0"),
        (ok[:5] + ["1 1 1 0", "Centring vectors"], " Error reading a centring translation in line:"),
        (ok[:-1] + ["SYMM x,y,z u,v,w +1 extra"], " Error in Shubnikov operator: SYMM x,y,z u,v,w +1 extra"),
        (ok[:-1] + ["SYMM x,y,z mx,my,mz"], None),
        (ok[:-1] + ["SYMM x,y,z +1"], " Error in Shubnikov operator: SYMM x,y,z +1"),
        (ok[:-1] + ["SYMM x,y,z,+1,u"], " Error in Shubnikov operator: SYMM x,y,z,+1,u"),
        (ok[:5] + ["2000000 1 0 0"] + ok[6:], " Wrong operator counts in the MDX file"),
        # counts whose product passes the 64-bit range: refused, nothing allocated
        (ok[:5] + ["2000000000 2 2000000000 2000000000"] + ok[6:], " Wrong operator counts in the MDX file"),
        (ok[:5] + ["1 1 2147483647 0"] + ok[6:], " Wrong operator counts in the MDX file"),
        # a million operators announced by a few lines: the messages of what
        # the lines lack (the operator arrays are sized by the lines there are)
        (ok[:5] + ["1000 2 249 250"] + ok[6:], " 'Centring vectors' line is not provided in the MDX file!"),
        (ok[:5] + ["250000 2 1 0", "Centring vectors", "0.5 0.5 0"] + ok[6:],
         " The MDX file gives fewer operators than announced"),
        (ok[:-1] + ["SYMM x,y,z,u"], " Error in Shubnikov operator: SYMM x,y,z,u"),
        (bad_t, " Error reading the time inversion in line: SYMM -x,-y,z,q"),
        (mdx_block(["SYMM x,y,z,+1"], 1, [], [])[:-1], " The MDX file gives fewer operators than announced"),
        (mdx_block(["SYMM x,y,z,+1", "! only a comment"], 1, [], [])[:5] + ["2 1 0 0", "SYMM x,y,z,+1"],
         " The MDX file gives fewer operators than announced"),
    ]
    got = read(tmp_path, meridex, [(lines, 1, len(lines), "mdx") for lines, _ in cases] +
               [(ok, 1, len(ok), "cif")])
    for (lines, msg), g in zip(cases, got):
        if msg is None:
            assert not g["error"], (lines[-1], g["message"])
        else:
            assert g["error"] and g["message"] == msg, (lines, g["message"])
    assert got[-1]["error"] and got[-1]["message"] == " Unknown kind of magnetic group lines: cif"


def test_mdx_clears_a_flag_left_by_an_earlier_call(tmp_path, meridex):
    ok = mdx_block(["SYMM x,y,z,+1", "SYMM -x,-y,-z,+1"], 1, [], [])
    path = tmp_path / "ok.txt"
    path.write_text("\n".join(ok) + "\n")
    g = run(["!fail", f"!lines {path} 1 {len(ok)} mdx"], meridex)[0]
    assert not g["error"] and g["message"] == "" and g["multiplicity"] == 2


def test_mdx_blank_line_is_an_operator_line(tmp_path, meridex):
    lines = mdx_block(["SYMM x,y,z u,v,w", "", "SYMM -x,-y,-z u,v,w"], 1, [], [])
    lines[5] = "2 1 0 0"
    g = read(tmp_path, meridex, [(lines, 1, len(lines), "mdx")])[0]
    assert not g["error"] and g["multiplicity"] == 2
    assert g["ops"][0]["rot"] == ID and g["ops"][1]["rot"] == (0,) * 9  # the third line is not read


def test_setting_basis_terms_read_whole(tmp_path, meridex):
    # A job file's SHUBNIKOV line and a description block give their setting
    # to the setting reader: a basis term that was read as another basis
    # (1e-3c as -3c, 2c1 as 21c, c+1/2 as c) refuses the setting, naming it.
    from test_legacy_magnetic_setting import BASIS_TERMS
    blocks, wants = [], []
    for setting, term, why in BASIS_TERMS:
        blocks.append(([f"SHUBNIKOV 1023 setting: {setting} ! job file"], 1, 1, "vtl"))
        blocks.append(([DB_BLOCK[0], f"Transform to standard: {setting} <--nonmagnetic"] + DB_BLOCK[2:], 1, 4,
                       "database"))
        wants += [f" => Wrong setting! The basis term {term} {why}: {setting}"[:150].rstrip()] * 2
    for (lines, *_), want, g in zip(blocks, wants, read(tmp_path, meridex, blocks)):
        assert g["symm_error"] and g["symm_message"] == want, (lines, g["message"], g["symm_message"])
        assert g["ops"] == [], lines
