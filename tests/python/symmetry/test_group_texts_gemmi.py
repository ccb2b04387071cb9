"""Set_SpaceGroup on space-group texts as users type them, against gemmi 0.5.7
(live, under /usr/bin/python3): every setting's Hermann-Mauguin symbol
without blanks and its short name gives the operators gemmi gives for the
same text, or is refused with a message (tests/python/group_texts.py says
which); no accepted text gives other operators. Before, 62 of them gave
another group type without a word ("P212121" P 1 1 21, "P4212" group 76).
Every text, and gemmi's symbols with blanks and its Hall symbols, also
after one leading blank and one leading tab gives the same answer. The
driver is tests/symmetry/set_spacegroup_tool.cpp. With VTLO_SWEEP_SAMPLE
set, every 25th text.
"""
import subprocess

import gemmi
import pytest

import group_texts as gt
from conftest import build_dir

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
    # each text also after one leading blank and one leading tab: the same
    # answer, message included (" P 4 2" was P 42, " P 2 1" P 1 21 1)
    texts = gt.sample(list(gt.texts()))
    n = 1 + len(gt.LEADING)
    got = answers(tool, [pad + t for t in texts for pad in ("",) + gt.LEADING])
    bad = []
    for i, text in enumerate(texts):
        f, printed = got[n * i]
        for pad, other in zip(gt.LEADING, got[n * i + 1:n * i + n]):
            if other != (f, printed):
                bad.append((pad + text, "padded", other[0][:3], f[:3]))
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


@pytest.mark.sweep
def test_symbols_with_blanks_and_hall_symbols_read_alike_after_a_leading_blank_or_tab(tool):
    # before, the leading blank made the table's Hall symbols unknown (" -P
    # 2ybc" refused, " P 4 2" read blank-free as P 42 where "P 4 2" is P 4 2 2)
    items = gt.sample(gt.spaced_texts())
    table = subprocess.run([str(build_dir() / "test-tools" / "identify_tool"), "settings"], capture_output=True,
                           text=True, check=True).stdout.splitlines()
    table_symbols = {line.split(" | ")[1].strip() for line in table}
    n = 1 + len(gt.LEADING)
    got = answers(tool, [pad + t for t, _ in items for pad in ("",) + gt.LEADING])
    bad = []
    for i, (text, is_hall) in enumerate(items):
        f, printed = got[n * i]
        for pad, other in zip(gt.LEADING, got[n * i + 1:n * i + n]):
            if other != (f, printed):
                bad.append((pad + text, "padded", other[0][:3], f[:3]))
        if f[0] != "0":
            # a Hall symbol is refused only for its origin shift in parentheses
            if not f[1] or (is_hall and "(" not in text):
                bad.append((text, "refused", f[1]))
            continue
        if is_hall and text.upper() not in table_symbols:
            want = gt.gemmi_ops(gemmi.symops_from_hall(text))
        else:
            want = gt.gemmi_ops(gt.suite_reading(text).operations())
        ops = frozenset(gt.parse_op(o, with_tau=True) for o in f[-1].split(";"))
        if ops != want or printed:
            bad.append((text, "built", f[7], printed))
    assert not bad, (len(bad), bad[:40])


NEITHER = "Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: "
AMBIGUOUS = "Set_SpaceGroup@GSPACEGROUPS: Ambiguous symbol {}: with its blanks removed it names {}, as a Hall symbol another group"

# The texts of the report: (text, gemmi's reading of the group it must give,
# as ("hall", symbol) or ("name", symbol), or the message of its refusal).
# Before, the leading blank gave another reading, and a number followed by
# more was read as the number.
QUOTED = [
    (" P 4 2", ("hall", "P 4 2")),            # was P 42 (77)
    (" P 3 2", ("hall", "P 3 2")),            # was P 32
    (" P 6 2", ("hall", "P 6 2")),
    (" -P 2ybc", ("hall", "-P 2ybc")),        # was refused
    ("\t-P 2ybc", ("hall", "-P 2ybc")),
    (" C 21", ("hall", "C 21")),              # was refused as ambiguous
    (" C -4 2b", ("hall", "C -4 2b")),
    (" P 2 1", AMBIGUOUS.format("P 2 1", "P 21")),          # was P 1 21 1
    (" P 31 2", AMBIGUOUS.format("P 31 2", "P 3 1 2")),
    (" I 41cd", AMBIGUOUS.format("I 41cd", "I 41 c d")),
    (" R -3c", AMBIGUOUS.format("R -3c", "R -3 c")),
    ("P\t2\t1", AMBIGUOUS.format("P\t2\t1", "P 21")),        # tabs are blanks there too
    ("1 \"n n:1", NEITHER + "1 \"n n:1"),     # was P 1
    ("14 \"", NEITHER + "14 \""),             # was P 21/c
    ("79 '", NEITHER + "79 '"),               # was P 4
    ("14,", NEITHER + "14,"),                 # was 14
    (" 1*17", NEITHER + "1*17"),              # was 17
    ("231", "Set_SpaceGroup@GSPACEGROUPS: no space group 231"),
    (" 0", "Set_SpaceGroup@GSPACEGROUPS: no space group 0"),
    # right before and kept: tabs between the parts, a Hall word of two
    # screw digits refused (read on, "P 411" is P 42)
    ("P21\t21\t21", ("name", "P 21 21 21")),
    ("\tP 21\t21 21 ", ("name", "P 21 21 21")),
    ("P 411", NEITHER + "P 411"),
    ("P 4 2 11", NEITHER + "P 4 2 11"),
    # underscore screws with or without blanks (only "P2_12_12_1" was read)
    ("P 2_1 2_1 2_1", ("name", "P 21 21 21")),
    ("p 2_1 2_1 2_1", ("name", "P 21 21 21")),
    ("P2_12_12_1", ("name", "P 21 21 21")),
    ("P 4_2 2_1 2", ("name", "P 42 21 2")),
    ("P 6_3/m m c", ("name", "P 63/m m c")),
    # a UNI symbol the magnetic table lacks is named (it was refused with the
    # builder's word on the dimension of the text, which named none)
    ("P-1 UNI", "Set_SpaceGroup@GSPACEGROUPS: The UNI symbol of the text names no magnetic group of the table: P-1 UNI"),
    ("P-1' UNI", ("name", "P -1")),
]

# Generator texts refused by the checks of the list as a whole: the text is
# named after the builder's word (the record stays as the builder left it).
GENERATOR_REFUSALS = [
    ("14,14", "Check_Gener@SPACEG: Dimension must be at least 4 (3+1): 14,14"),
    ("x;y;z;", "Check_Gener@SPACEG: Dimension must be at least 4 (3+1): x;y;z;"),
    ("x,y,z;x,y", "Check_Gener@SPACEG: Generators with different dimensions: x,y,z;x,y"),
]


def test_quoted_texts_give_gemmis_group_or_their_message(tool):
    bad = []
    for (text, want), (f, printed) in zip(QUOTED, answers(tool, [t for t, _ in QUOTED])):
        if isinstance(want, str):
            if f[:3] != ["1", want, "none"]:
                bad.append((text, f[:3]))
            continue
        kind, symbol = want
        ops = gemmi.symops_from_hall(symbol) if kind == "hall" else gemmi.find_spacegroup_by_name(symbol).operations()
        got = frozenset(gt.parse_op(o, with_tau=True) for o in f[-1].split(";")) if f[0] == "0" else None
        if got != gt.gemmi_ops(ops) or printed:
            bad.append((text, f[:2], printed))
    assert not bad, bad
    got = [f[:2] for f, _ in answers(tool, [t for t, _ in GENERATOR_REFUSALS])]
    assert got == [["1", m] for _, m in GENERATOR_REFUSALS]


def test_hall_symbols_that_write_their_inversion_give_gemmis_group(tool):
    texts = list(gt.EXPLICIT_INVERSION)
    bad = [(t, f[:2], printed) for t, (f, printed) in zip(texts, answers(tool, texts))
           if f[0] != "0" or printed or frozenset(gt.parse_op(o, with_tau=True) for o in f[-1].split(";")) !=
           gt.gemmi_ops(gemmi.symops_from_hall(t))]
    assert not bad, bad


def test_a_number_with_more_after_it_names_no_group(tool):
    # the number is the whole text: a tail after it ("2,junk_" was P -1,
    # "42/_2" F m m 2, "14,P2_1/c" P 1 21/c 1, through the compact-symbol
    # lookup) or an empty setting suffix ("14:") names no group, as for gemmi
    texts = gt.number_with_more_texts() + list(gt.EMPTY_SUFFIX)
    assert all(gemmi.find_spacegroup_by_name(t) is None for t in texts)
    bad = [(t, f[:3]) for t, (f, _) in zip(texts, answers(tool, texts))
           if f[:3] != ["1", NEITHER + t.strip(" \t"), "none"]]
    assert not bad, (len(bad), bad[:20])
    # texts of exactly 20 characters are read whole, as gemmi reads them
    for (text, name), (f, printed) in zip(gt.TWENTY, answers(tool, [t for t, _ in gt.TWENTY])):
        assert f[0] == "0", (text, f[1])
        ops = frozenset(gt.parse_op(o, with_tau=True) for o in f[-1].split(";"))
        assert ops == gt.gemmi_ops(gemmi.find_spacegroup_by_name(name).operations()) and not printed, text
