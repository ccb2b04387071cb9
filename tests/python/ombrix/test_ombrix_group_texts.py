"""Ombrix's generator line with a group written as users write it.

- Every text of tests/python/group_texts.py after "generator SPGR" gives,
  through get_group (ombrix_tool groups: the line decoded and lower-cased as
  the program does, then Set_SpaceGroup), gemmi 0.5.7's operators for the
  text, or the phase stops with a message.
- The shipped example (made by the synthetic generator from examples/, as
  tools/example.sh makes it) integrates the same reflections with
  "SPGR P212121" as with "SPGR P 21 21 21" and with its own generator list;
  before, P212121 was read as P 1 1 21 and a 39th reflection, one that
  P 21 21 21 forbids, was integrated without a word. "SPGR P2(1)2(1)2(1)"
  stops the run with the message and exit status 1.
"""
import json
import os
import shutil
import subprocess

import pytest

import group_texts as gt
from conftest import SOURCE_DIR, build_dir

NEITHER = "Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: "


def groups(tool, lines):
    out = json.loads(tool("ombrix_tool", "groups", input_text="".join(l + "\n" for l in lines)))["groups"]
    assert len(out) == len(lines)
    return out


@pytest.mark.sweep
def test_generator_line_gives_gemmis_setting_or_stops(tool):
    texts = gt.sample(list(gt.texts()))
    bad = []
    for text, g in zip(texts, groups(tool, ["  generator SPGR " + t for t in texts])):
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


@pytest.fixture(scope="module")
def example(tmp_path_factory):
    """The shipped example's folder: its job, instrument and crystal files
    with three scans made from them."""
    folder = tmp_path_factory.mktemp("example") / "made"
    env = dict(os.environ, PYTHONPATH=str(SOURCE_DIR / "tests" / "ombrix"))
    res = subprocess.run(["/usr/bin/python3", "-m", "synth", "generate", "--inputs", str(SOURCE_DIR / "examples"),
                          "--out", str(folder)], env=env, capture_output=True, text=True, check=False)
    assert res.returncode == 0, res.stdout + res.stderr
    return folder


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
    assert len(hkl["SPGR P212121"].splitlines()) == 38


def test_example_with_a_symbol_no_reading_takes_stops(example, tmp_path):
    rc, out, work = run_with_generator(example, tmp_path, "SPGR P2(1)2(1)2(1)")
    assert rc == 1
    assert " => Ombrix stopped!: get_group: " + NEITHER + "p2(1)2(1)2(1)\n" in out
    assert not (work / "example.hkl").exists() or not (work / "example.hkl").read_text()
