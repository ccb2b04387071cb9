#!/usr/bin/python3
"""Every entry of gemmi's space-group table, as the symmetry tests use it.

Oracle: gemmi 0.5.7 (Debian's python3-gemmi, under /usr/bin/python3),
`gemmi.spacegroup_table()`. For each entry: number, Hall symbol, extended
Hermann-Mauguin symbol, the operations (all of them, centring included) as
coordinate triplets and as rotation and translation in 24ths, point group,
Laue class, crystal system, centring type and whether the group is
centrosymmetric.

Used live by the Python tests (import this file and call entries()), or run
to write the table as text:

  /usr/bin/python3 tools/gemmi_spacegroup_table.py [output-file]

Output: one block per entry,
  entry <number> | <hall> | <xhm> | <point group> | <laue> | <crystal system> | <centring> | <centrosymmetric 0/1> | <n operations>
followed by n lines
  op <triplet> | r11 r12 r13 r21 r22 r23 r31 r32 r33 | t1 t2 t3
with the rotation and translation multiplied by 24 (gemmi's Op.DEN).
"""
import sys

import gemmi

GEMMI_VERSION = "0.5.7"


def entries():
    """A list of dicts, one per entry of gemmi's table, in table order."""
    out = []
    for sg in gemmi.spacegroup_table():
        ops = []
        for op in sg.operations():
            ops.append({
                "triplet": op.triplet(),
                "rot": [v for row in op.rot for v in row],
                "tran": list(op.tran),
            })
        out.append({
            "number": sg.number,
            "hall": sg.hall,
            "xhm": sg.xhm(),
            "point_group": sg.point_group_hm(),
            "laue": sg.laue_str(),
            "crystal_system": sg.crystal_system_str(),
            "centring": sg.centring_type(),
            "centrosymmetric": bool(sg.is_centrosymmetric()),
            "ops": ops,
        })
    return out


def main(argv):
    if gemmi.__version__ != GEMMI_VERSION:
        print(f"note: gemmi {gemmi.__version__}, the tests were made with {GEMMI_VERSION}", file=sys.stderr)
    lines = [f"# gemmi {gemmi.__version__} spacegroup_table(); rotations and translations in 24ths"]
    for e in entries():
        lines.append(f"entry {e['number']} | {e['hall']} | {e['xhm']} | {e['point_group']} | {e['laue']} | "
                     f"{e['crystal_system']} | {e['centring']} | {int(e['centrosymmetric'])} | {len(e['ops'])}")
        for op in e["ops"]:
            lines.append(f"op {op['triplet']} | {' '.join(map(str, op['rot']))} | {' '.join(map(str, op['tran']))}")
    text = "\n".join(lines) + "\n"
    if len(argv) > 1:
        with open(argv[1], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
