"""Readers of the plain data files under tools/data/ shared by the table generators.

The files are TAB-separated text, one row a line, '#' starting a comment line;
each file's header describes its columns. This module only reads them and
applies the rules that derive the codes that the files do not list.
"""
import pathlib

DATA = pathlib.Path(__file__).resolve().parent / "data"
ROOT = pathlib.Path(__file__).resolve().parent.parent


def rows(name):
    """The data lines of tools/data/<name>, each split at TAB characters."""
    out = []
    with open(DATA / name, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            out.append(line.split("\t"))
    return out


def spg_settings():
    """The 612 settings as dicts: row, num, hm, hall, label (table order)."""
    out = []
    for r in rows("spg_settings.tsv"):
        out.append(dict(row=int(r[0]), num=int(r[1]), hm=r[2], hall=r[3], label=r[4]))
    assert [s["row"] for s in out] == list(range(1, 613))
    return out


# Laue classes: (first number, last number, code), for the rows on hexagonal
# axes where the rhombohedral numbers have two.
_LAUE = [(1, 2, 1), (3, 15, 2), (16, 74, 3), (75, 88, 4), (89, 142, 5),
         (143, 148, 8), (168, 176, 11), (177, 194, 12), (195, 206, 13), (207, 230, 14)]
_LAUE_31M = {149, 151, 153, 157, 159, 162, 163}          # -31m
_RHOMB_3 = {146, 148}                                    # -3 R on rhombohedral axes
_RHOMB_3M = {155, 160, 161, 166, 167}                    # -3m R on rhombohedral axes

_PG = [(1, 1, 1), (2, 2, 2), (3, 5, 3), (6, 9, 4), (10, 15, 5), (16, 24, 6),
       (25, 46, 7), (47, 74, 10), (75, 80, 11), (81, 82, 12), (83, 88, 13),
       (89, 98, 14), (99, 110, 15), (111, 114, 16), (115, 120, 17), (121, 122, 16),
       (123, 142, 18), (143, 146, 19), (147, 148, 20), (164, 167, 23), (168, 173, 27),
       (174, 174, 28), (175, 176, 29), (177, 182, 30), (183, 186, 31), (187, 188, 33),
       (189, 190, 32), (191, 194, 34), (195, 199, 35), (200, 206, 36), (207, 214, 37),
       (215, 220, 38), (221, 230, 39)]
_PG_SINGLE = {150: 21, 152: 21, 154: 21, 155: 21, 156: 22, 158: 22, 160: 22, 161: 22,
              149: 24, 151: 24, 153: 24, 157: 25, 159: 25, 162: 26, 163: 26}


def laue_code(num, label):
    if num in _RHOMB_3 and label == "R":
        return 6
    if num in _RHOMB_3M and label == "R":
        return 7
    if num in _LAUE_31M:
        return 10
    if 149 <= num <= 167:
        return 9
    for lo, hi, code in _LAUE:
        if lo <= num <= hi:
            return code
    raise ValueError(num)


def pg_code(num, hm):
    if 25 <= num <= 46:
        parts = hm.split(" ")[1:]
        pos = [i for i, p in enumerate(parts) if p.startswith("2")]
        assert len(parts) == 3 and len(pos) == 1, hm
        return {2: 7, 1: 8, 0: 9}[pos[0]]
    if num in _PG_SINGLE:
        return _PG_SINGLE[num]
    for lo, hi, code in _PG:
        if lo <= num <= hi:
            return code
    raise ValueError(num)


def asu_boxes():
    """Row -> the six bounds of the rows whose boxes are fixed; others: whole cell."""
    return {int(r[0]): tuple(int(v) for v in r[1:7]) for r in rows("spg_settings_asu.tsv")}


WHOLE_CELL = (0, 0, 0, 24, 24, 24)


def standard_row(settings, n):
    """Index (1-based) of the standard row of number n by the number rule."""
    i = next(s["row"] for s in settings if s["num"] == n)
    if 15 <= i <= 162:
        return i + 1
    if (163 <= i <= 494 or i >= 554) and ":" in settings[i - 1]["hm"]:
        return i + 1
    return i


def c_string(s):
    """A C++ string literal of s (ASCII only)."""
    out = ['"']
    for ch in s:
        if ch in '"\\':
            out.append("\\" + ch)
        else:
            assert 32 <= ord(ch) < 127, repr(s)
            out.append(ch)
    out.append('"')
    return "".join(out)


SCREW_PAIRS = ("21", "31", "32", "41", "42", "43", "61", "62", "63", "64", "65")


def compact_hm(hm):
    """The compact form of a blank-separated Hermann-Mauguin symbol, as the
    library's Get_Compact_HM writes it: in a 40-character field, each screw-axis
    pair (in the order of SCREW_PAIRS, every occurrence counted first, then
    marked from the left) gets an underscore after its first digit, and the
    blanks are removed ("P 21/C" -> "P2_1/C", "P N N N:1" -> "PNNN:1")."""
    field = hm.rstrip()[:40].ljust(40)
    for pair in SCREW_PAIRS:
        for _ in range(field.rstrip().count(pair)):
            p = field.find(pair)
            if p < 0:
                break
            field = (field[: p + 1] + "_" + field[p + 1:])[:40]
    return field.replace(" ", "")


def legacy_spg_settings():
    """The older generation's 612 settings: spg_settings() with the rows of
    legacy_spg_settings.tsv put in their places."""
    out = spg_settings()
    for r in rows("legacy_spg_settings.tsv"):
        row = int(r[0])
        assert out[row - 1]["num"] == int(r[1]), r
        out[row - 1] = dict(row=row, num=int(r[1]), hm=r[2], hall=r[3], label=r[4])
    return out


def legacy_asu_boxes():
    """Row -> the six bounds held exactly in the older generation's table."""
    return {int(r[0]): tuple(int(v) for v in r[1:7]) for r in rows("legacy_spg_settings_asu.tsv")}


def legacy_c_file(name, lines):
    """Writes legacy/symmetry_tables/<name> from its lines (LF, final newline)."""
    (ROOT / "legacy" / "symmetry_tables" / name).write_text("\n".join(lines) + "\n", encoding="utf-8")
