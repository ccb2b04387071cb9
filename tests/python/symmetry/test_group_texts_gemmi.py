"""Set_SpaceGroup on space-group texts as users type them, against gemmi 0.5.7
(live, under /usr/bin/python3): every setting's Hermann-Mauguin symbol
without blanks and its short name gives the operators gemmi gives for the
same text, or is refused with a message (tests/python/group_texts.py says
which); no accepted text gives other operators. Before, 62 of them gave
another group type without a word ("P212121" P 1 1 21, "P4212" group 76).
The driver is tests/symmetry/set_spacegroup_tool.cpp. With VTLO_SWEEP_SAMPLE
set, every 25th text.
"""
import pytest

import group_texts as gt

TOOL = "set_spacegroup_tool"


def answers(tool, texts):
    out = tool(TOOL, input_text="".join("S " + t + "\n" for t in texts)).splitlines()
    got, pending = [], []
    for line in out:
        if line.startswith("ANS|"):
            got.append((line[4:].split("|"), pending))
            pending = []
        else:
            pending.append(line)
    assert len(got) == len(texts)
    return got


@pytest.mark.sweep
def test_every_text_names_gemmis_setting_or_is_refused(tool):
    texts = gt.sample(list(gt.texts()))
    bad = []
    for text, (f, printed) in zip(texts, answers(tool, texts)):
        want = gt.expected(text)
        ierr, msg, kind = int(f[0]), f[1].strip(), f[2]
        if ierr != 0:
            if (want is not None and text not in gt.OTHER_SYMBOLS) or not msg or kind != "none":
                bad.append((text, "refused", msg, want and want[0]))
            continue
        ops = frozenset(gt.parse_op(o, with_tau=True) for o in f[-1].split(";"))
        if want is None or (int(f[7]), ops) != want or int(f[3]) != len(ops) or printed:
            bad.append((text, "built", f[7], f[3], want and want[0], printed))
    assert not bad, (len(bad), bad[:40])


def test_texts_of_the_report_name_gemmis_settings(tool):
    # the texts that gave another group ("P4212" group 76, "P41212" 77,
    # "P6122" 170, "P213" 4, "F4132" 79, "I4122" 80, "C2221" 4, "P3121" 144,
    # "P1211" P 1) or were refused, and the settings the decisions name
    texts = ["P212121", "P4212", "P41212", "P6122", "P213", "F4132", "I4122", "C2221", "P3121", "P1211",
             "P21/c", "Fd-3m", "Fd-3m:2", "R-3c:H", "R-3c:R", "P4/nbm:1", "Pnma", "P63/mmc", "I41/amd"]
    for text, (f, printed) in zip(texts, answers(tool, texts)):
        want = gt.expected(text)
        assert want is not None, text
        assert f[0] == "0", (text, f[1])
        ops = frozenset(gt.parse_op(o, with_tau=True) for o in f[-1].split(";"))
        assert (int(f[7]), ops) == want and not printed, text
    # "H32" gave group 145 (P 32 on a hexagonal cell), "C1211" C 1: the
    # table writes neither setting so
    for text, (f, _) in zip(["H32", "C1211"], answers(tool, ["H32", "C1211"])):
        assert f[:3] == ["1", "Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: " + text,
                         "none"], text
