"""Group texts of the older generation against gemmi 0.5.7 (live, under
/usr/bin/python3):

- every setting of gemmi's table, its Hermann-Mauguin symbol without blanks
  (bare and with its setting suffix) and its short name, as users type them
  ("P212121", "Fd-3m:2", "R-3c"), through Legacy_Set_SpaceGroup and through
  the "spgr" line of a job file: refused with a message, or the operators
  gemmi gives for the same text, never another group (a bare symbol of two
  origins, "Fd-3m", is origin 2, as "F d -3 m" is and as the current
  generation reads it: group_texts.suite_reading); the symbols of the
  module's own table without blanks are all read;
- every Hall symbol of the module's table and of gemmi's, each with one word
  changed into no word of the Hall grammar (a letter appended to its last
  matrix symbol, the order digit of its first doubled), refused by the
  interpreter and by the constructor.
The drivers are tests/legacy/crystallographic_symmetry/legacy_spacegroup_tool.cpp
and tests/legacy/io_formats/legacy_structure_readers_tool.cpp. With
VTLO_SWEEP_SAMPLE set, every 25th text.
"""
import gemmi
import pytest

from group_texts import suite_reading, texts
from test_legacy_hall_groups import DEN, sample
from test_legacy_set_spacegroup import op_key, parse_group, run, table

# Texts the readings must give as gemmi does (the regression cases first).
NAMED = ["P2", "P21", "Pm", "Pc", "Pn", "C2", "Cm", "Cc", "I4", "I41/a", "P-3", "R-3c", "P63/mmc",
         "P212121", "P21/c", "Fd-3m", "Fd-3m:2", "R-3c:H", "I41/amd", "Pnma", "P4/nbm:1"]


def gemmi_set(sg):
    return {op_key([x // DEN for row in op.rot for x in row], list(op.tran)) for op in sg.operations()}


def parse_job(line):
    """A line of the readers tool's spgr mode: (accepted, message, operator set)."""
    error, message, symm_error, multip, _numspg, ops = line.split("|", 5)
    keys = set()
    for o in ops.split(";") if ops else []:
        v = o.split()
        keys.add(op_key([int(x) for x in v[:9]], [round(float(x) * DEN) for x in v[9:]]))
    accepted = error == "0" and symm_error == "0" and int(multip) > 0
    assert accepted or message, line
    return accepted, message, keys


@pytest.mark.sweep
def test_texts_without_blanks_are_gemmi_groups_or_refused(tool):
    rows = table(tool)
    # the module's own symbols without blanks, the suffix kept: gemmi's
    # group where gemmi reads them, else the group of the symbol as the
    # table writes it
    own = {}
    for r in rows:
        own.setdefault(r["hm"].replace(" ", ""), r["hm"])
    todo = list(dict.fromkeys(NAMED + sample(list(texts())) + sample(sorted(own))))
    spaced = {t: parse_group(x) for t, x in zip(
        [t for t in todo if t in own],
        run(tool, [f"setsg|{own[t]}|~|~|0" for t in todo if t in own]))}
    direct = [parse_group(x) for x in run(tool, [f"setsg|{t}|~|~|0" for t in todo])]
    job = [parse_job(x) for x in tool("legacy_structure_readers_tool", "spgr",
                                      input_text="".join(t + "\n" for t in todo)).splitlines()]
    assert len(job) == len(todo)
    accepted = set()
    for text, rec, (job_ok, job_message, job_ops) in zip(todo, direct, job):
        sg = suite_reading(text)
        ops = {op_key(r, t) for r, t in rec["ops"]}
        if rec["error"] == "0":
            # no accepted text gives other operators than gemmi's
            if sg is not None:
                assert ops == gemmi_set(sg), (text, sg.xhm())
            else:
                assert text in own, text
                assert ops == {op_key(r, t) for r, t in spaced[text]["ops"]}, text
            # the same group, each operator once
            assert len(rec["ops"]) == len(ops) == rec["multip"], text
            accepted.add(text)
        else:
            assert rec["message"], text
            assert rec["multip"] == 0, text
        # the job file's group is the constructor's, and its refusal is passed on
        assert job_ok == (rec["error"] == "0"), (text, job_message)
        if job_ok:
            assert job_ops == ops, text
        else:
            assert job_message == rec["message"], text
    # what users type names its setting; so does every symbol of the module's
    # table without blanks that gemmi reads
    assert set(NAMED) <= accepted
    assert {t for t in todo if t in own and suite_reading(t)} <= accepted


def changed(hall):
    """Two texts of a Hall symbol, each with one word changed into no word of
    the Hall grammar: a letter appended to its last matrix symbol (to its
    lattice word when it has none), the order digit of its first doubled."""
    head, paren, shift = hall.partition("(")
    words = head.split()
    appended = list(words)
    appended[-1] += "q"
    out = [" ".join(appended) + (" " + paren + shift if paren else "")]
    if len(words) > 1:
        first = words[1]
        k = 1 if first.startswith("-") else 0
        doubled = list(words)
        doubled[1] = first[:k + 1] + first[k] + first[k + 1:]
        out.append(" ".join(doubled) + (" " + paren + shift if paren else ""))
    return out


@pytest.mark.sweep
def test_hall_symbols_with_a_word_changed_refused(tool):
    rows = table(tool)
    halls = list(dict.fromkeys([r["hall"] for r in rows] + [sg.hall for sg in gemmi.spacegroup_table()]))
    halls = sample(halls)
    bad = [t for h in halls for t in changed(h)]
    assert "-P 2ybcq" in changed("-P 2ybc") and "P 22 2c" in changed("P 2 2c")
    interpreter = run(tool, [f"hall|{t}" for t in bad])
    built = [parse_group(x) for x in run(tool, [f"setsg|{t}|~|~|0" for t in bad])]
    for text, line, rec in zip(bad, interpreter, built):
        assert line.split("|")[0] == "1", (text, line)
        # without its blanks the text may be a Hermann-Mauguin symbol ("P 22 2"
        # is P222): then the group gemmi reads it as
        sg = suite_reading(text)
        if rec["error"] == "0":
            assert sg is not None, text
            assert {op_key(r, t) for r, t in rec["ops"]} == gemmi_set(sg), text
            continue
        assert rec["message"], text
        assert rec["multip"] == 0, text
    # the symbols themselves build (their groups are checked against gemmi in
    # test_legacy_hall_groups.py)
    for hall, line in zip(halls, run(tool, [f"hall|{h}" for h in halls])):
        assert line.split("|")[0] == "0", (hall, line)
