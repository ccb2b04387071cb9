"""Ombrix's generator line with a group written as users write it.

- Every text of tests/python/group_texts.py after "generator SPGR" gives,
  through get_group (ombrix_tool groups: the line decoded and lower-cased as
  the program does, then Set_SpaceGroup), gemmi 0.5.7's operators for the
  text, or the phase stops with a message; the same after one more blank
  or a tab. A setting with a suffix is named as the table names it ("R -3
  c:R"), in the log too; a number of no group and a line with no group
  text stop with one plain line.
- The shipped example (made by the synthetic generator from examples/, as
  tools/example.sh makes it) integrates the same reflections with
  "SPGR P212121" as with "SPGR P 21 21 21" and with its own generator list;
  before, P212121 was read as P 1 1 21 and a 39th reflection, one that
  P 21 21 21 forbids, was integrated without a word. "SPGR P2(1)2(1)2(1)"
  stops the run with the message and exit status 1.
"""
import json
import shutil
import subprocess

import gemmi
import pytest

import group_texts as gt
from conftest import build_dir
from ombrix_files import make_example

NEITHER = "Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: "


def groups(tool, lines):
    out = json.loads(tool("ombrix_tool", "groups", input_text="".join(l + "\n" for l in lines)))["groups"]
    assert len(out) == len(lines)
    return out


@pytest.mark.sweep
def test_generator_line_gives_gemmis_setting_or_stops(tool):
    # each text also after one more blank and after a tab: the same group or
    # the same stop
    texts = gt.sample(list(gt.texts()))
    n = 1 + len(gt.LEADING)
    got = groups(tool, ["  generator SPGR " + pad + t for t in texts for pad in ("",) + gt.LEADING])
    bad = []
    for i, text in enumerate(texts):
        g = got[n * i]
        for pad, other in zip(gt.LEADING, got[n * i + 1:n * i + n]):
            if other != g:
                bad.append((pad + text, "padded", other.get("error"), g.get("error")))
        want = gt.expected(text)
        if g["error"] is not None:
            if (want is not None and text not in gt.OTHER_SYMBOLS) or not g["error"].startswith("get_group: "):
                bad.append((text, g["error"]))
            continue
        ops = frozenset(gt.parse_op(o) for o in g["ops"])
        if want is None or (g["numspg"], ops) != want or len(ops) != len(g["ops"]):
            bad.append((text, g["numspg"], len(g["ops"])))
    assert not bad, (len(bad), bad[:40])


def test_quoted_texts_and_the_symbol_the_log_names(tool):
    lines = ["generator SPGR P212121", "generator spgr P 21 21 21", "generator SPGR P1121",
             "generator SPGR P2(1)2(1)2(1)", "generator SPGR H32"]
    a, b, c, paren, hexa = groups(tool, lines)
    assert a["error"] is None and a["numspg"] == 19 and a["spg_symb"] == "P 21 21 21"
    assert set(a["ops"]) == set(b["ops"]) and len(a["ops"]) == 4
    # a setting other than the standard one: its table symbol, not the text
    assert c["error"] is None and c["numspg"] == 4 and c["spg_symb"] == "P 1 1 21"
    assert paren == {"error": "get_group: " + NEITHER + "p2(1)2(1)2(1)"}
    assert hexa == {"error": "get_group: " + NEITHER + "h32"}


@pytest.mark.sweep
def test_symbols_with_blanks_and_hall_symbols_after_a_blank_or_a_tab(tool):
    # the generator line keeps a tab before the text: " P 4 2" was P 42 and
    # " -P 2ybc" refused where "P 4 2" is P 4 2 2 and "-P 2ybc" P 1 21/c 1
    texts = [t for t, _ in gt.sample(list(gt.spaced_texts()))]
    n = 1 + len(gt.LEADING)
    got = groups(tool, ["generator SPGR " + pad + t for t in texts for pad in ("",) + gt.LEADING])
    bad = [(pad + t, got[n * i + k + 1], got[n * i]) for i, t in enumerate(texts) for k, pad in enumerate(gt.LEADING)
           if got[n * i + k + 1] != got[n * i]]
    assert not bad, (len(bad), bad[:20])
    assert sum(g["error"] is None for g in got) > len(got) // 2


def test_settings_with_a_suffix_are_named_as_the_table_names_them(tool):
    # every setting of gemmi's table with an origin or axes suffix, given so:
    # the log's symbol is the table's, its suffix kept (":R", ":1"); ":2" and
    # ":H", the rows the table writes without one, have none. Before,
    # "R-3c:R" was named "R -3 n:r", "R3c:R" "R 3 n:r", "R-3:R" "R -3:r".
    texts = sorted({sg.xhm() for sg in gemmi.spacegroup_table() if ":" in sg.xhm()})
    assert any(t.endswith(":R") for t in texts) and any(t.endswith(":1") for t in texts)
    bad = []
    for text, g in zip(texts, groups(tool, ["generator SPGR " + t for t in texts])):
        base, suffix = text.split(":")
        want = base if suffix in ("2", "H") else text
        if g["error"] is not None or g["spg_symb"] != want:
            bad.append((text, g))
    assert not bad, bad
    r3c, r3, p212121 = groups(tool, ["generator SPGR R-3c:R", "generator SPGR R-3:R", "generator SPGR P 2_1 2_1 2_1"])
    assert (r3c["spg_symb"], r3["spg_symb"]) == ("R -3 c:R", "R -3:R")
    # underscore screws read with blanks as without ("P2_12_12_1")
    assert p212121["error"] is None and p212121["numspg"] == 19 and p212121["spg_symb"] == "P 21 21 21"


def test_no_group_gets_one_plain_line(tool):
    # "SPGR 231" stopped with the Hall reader's "Unknown lattice translational
    # symmetry!", an empty SPGR with "len_trim(Str) <= 0 .and. n_gen <= 0"
    lines = ["generator SPGR 231", "generator SPGR 0", "generator SPGR", "generator spgr  \t ", "generator HALL"]
    want = ["get_group: Set_SpaceGroup@GSPACEGROUPS: no space group 231",
            "get_group: Set_SpaceGroup@GSPACEGROUPS: no space group 0"] + ["get_group: the generator line gives no group"] * 3
    assert [g["error"] for g in groups(tool, lines)] == want
    # a generator text and a UNI symbol that name no group are named
    lines = ["generator GEN 14,14", "generator UNI P-1", "generator HALL -P 2 -1n"]
    want = ["get_group: Check_Gener@SPACEG: Dimension must be at least 4 (3+1): 14,14",
            "get_group: Set_SpaceGroup@GSPACEGROUPS: The UNI symbol of the text names no magnetic group of the table: "
            "P-1 UNI",
            "get_group: Set_SpaceGroup@GSPACEGROUPS: The operators of the symbol -p 2 -1n are no group of its lattice "
            "(their products hold translations the lattice lacks)"]
    assert [g["error"] for g in groups(tool, lines)] == want


def test_texts_of_no_group_stop_and_edge_texts_give_gemmis_group(tool):
    # a number with more after it or an empty suffix ("2,junk_" was P -1,
    # "14,P2_1/c" P 1 21/c 1, the older generation took "14:") and a Hall
    # symbol of no group of its lattice ("P -4 2a" was C -4 2 b), after
    # SPGR and HALL: the phase stops naming the text (as the line is
    # lower-cased)
    stops = [("SPGR", t, NEITHER + t.strip(" \t").lower()) for t in gt.number_with_more_texts() + list(gt.EMPTY_SUFFIX)]
    stops += [(kind, t, f"Set_SpaceGroup@GSPACEGROUPS: The operators of the symbol {t.strip().lower()} are no group "
                        "of its lattice (their products hold translations the lattice lacks)")
              for t in gt.NO_GROUP_OF_LATTICE for kind in ("SPGR", "HALL")]
    got = groups(tool, [f"generator {kind} {t}" for kind, t, _ in stops])
    bad = [(kind, t, g) for (kind, t, message), g in zip(stops, got) if g["error"] != "get_group: " + message]
    assert not bad, (len(bad), bad[:10])
    # texts of exactly 20 characters, and Hall symbols that write their
    # inversion as a word: gemmi's operators
    reads = [("SPGR", t, gemmi.find_spacegroup_by_name(name).operations()) for t, name in gt.TWENTY]
    reads += [(kind, t, gemmi.symops_from_hall(t)) for t in gt.EXPLICIT_INVERSION for kind in ("SPGR", "HALL")]
    got = groups(tool, [f"generator {kind} {t}" for kind, t, _ in reads])
    bad = [(kind, t, g["error"]) for (kind, t, ops), g in zip(reads, got)
           if g["error"] is not None or frozenset(gt.parse_op(o) for o in g["ops"]) != gt.gemmi_ops(ops)]
    assert not bad, bad


@pytest.fixture(scope="module")
def example(tmp_path_factory):
    """The shipped example's folder: its job, instrument and crystal files
    with three scans made from them."""
    return make_example(tmp_path_factory.mktemp("example") / "made")


def run_with_generator(example, tmp_path, generator):
    """Ombrix on a copy of the example whose crystal file has the given
    generator line: (exit status, printed output, folder)."""
    exe = build_dir() / "bin" / "Ombrix"
    if not exe.exists():
        pytest.fail(f"the Ombrix executable {exe} is not built")
    work = tmp_path / generator.replace(" ", "_").replace("/", "_")
    shutil.copytree(example, work)
    cry = work / "example.cry"
    lines = cry.read_text().splitlines()
    at = [i for i, line in enumerate(lines) if line.split()[:1] == ["generator"]]
    assert len(at) == 1
    lines[at[0]] = "  generator " + generator
    cry.write_text("\n".join(lines) + "\n")
    res = subprocess.run([str(exe), "example"], cwd=work, capture_output=True, text=True, timeout=600)
    return res.returncode, res.stdout + res.stderr, work


def test_example_with_the_symbol_written_without_blanks(example, tmp_path):
    shipped = [line.split(None, 1)[1] for line in (example / "example.cry").read_text().splitlines()
               if line.split()[:1] == ["generator"]]
    assert shipped and shipped[0].startswith("GEN ")
    hkl = {}
    for generator in ("SPGR P 21 21 21", "SPGR P212121", shipped[0]):
        rc, out, work = run_with_generator(example, tmp_path, generator)
        assert rc == 0, out[-2000:]
        hkl[generator] = (work / "example.hkl").read_text()
        if generator.startswith("SPGR"):
            assert "        Space group: P 21 21 21\n" in (work / "example.log").read_text(), generator
    assert hkl["SPGR P212121"] == hkl["SPGR P 21 21 21"] == hkl[shipped[0]]
    assert len(hkl["SPGR P212121"].splitlines()) == 39


@pytest.mark.parametrize("generator,message", [
    ("SPGR P2(1)2(1)2(1)", NEITHER + "p2(1)2(1)2(1)"),
    ("SPGR 231", "Set_SpaceGroup@GSPACEGROUPS: no space group 231"),
    ("SPGR", "the generator line gives no group"),
])
def test_example_with_a_line_that_names_no_group_stops(example, tmp_path, generator, message):
    rc, out, work = run_with_generator(example, tmp_path, generator)
    assert rc == 1
    assert " => Ombrix stopped!: get_group: " + message + "\n" in out
    assert not (work / "example.hkl").exists() or not (work / "example.hkl").read_text()


def test_example_logs_the_rhombohedral_setting_as_the_table_names_it(example, tmp_path):
    rc, out, work = run_with_generator(example, tmp_path, "SPGR R-3c:R")
    assert rc == 0, out[-2000:]
    assert "        Space group: R -3 c:R\n" in (work / "example.log").read_text()
