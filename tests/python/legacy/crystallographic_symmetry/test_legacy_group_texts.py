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
  interpreter and by the constructor;
- every text of both sweeps also written after one blank and after one tab:
  the same answer (a tab is a blank, the blanks at the ends are not read);
- the texts that named another group without a word (a number with a tail,
  a text longer than the working symbol, a suffix with a tail, Hall words
  without an axis of the notation): refused with the constructor's message,
  or the group gemmi names.
The drivers are tests/legacy/crystallographic_symmetry/legacy_spacegroup_tool.cpp
and tests/legacy/io_formats/legacy_structure_readers_tool.cpp. With
VTLO_SWEEP_SAMPLE set, every 25th text.
"""
import gemmi
import pytest

from group_texts import (EMPTY_SUFFIX, EXPLICIT_INVERSION, LETTER_TRANSLATIONS, NO_GROUP_OF_LATTICE, TWENTY, gemmi_hall,
                         gemmi_ops, group_of_its_lattice, hall_variants, number_with_more_texts, parse_op,
                         pure_translations, spaced_texts, suite_reading, texts)
from legacy_structure_files import read_structure
from test_legacy_hall_groups import DEN, sample
from test_legacy_set_spacegroup import op_key, parse_group, run, table

# Texts the readings must give as gemmi does (the regression cases first).
NAMED = ["P2", "P21", "Pm", "Pc", "Pn", "C2", "Cm", "Cc", "I4", "I41/a", "P-3", "R-3c", "P63/mmc",
         "P212121", "P21/c", "Fd-3m", "Fd-3m:2", "R-3c:H", "I41/amd", "Pnma", "P4/nbm:1"]


def gemmi_set(sg):
    return {op_key([x // DEN for row in op.rot for x in row], list(op.tran)) for op in sg.operations()}


LEADS = (" ", "\t")


def answer(rec):
    """What a text gives: refused with its message, or the operator set."""
    if rec["error"] != "0":
        return ("refused", rec["message"], rec["multip"])
    return ("built", rec["numspg"], frozenset(op_key(r, t) for r, t in rec["ops"]))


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
            # the same group, each operator once, and no error text left
            # behind (the special positions' singular matrices left " The
            # above operator is wrong: ...")
            assert len(rec["ops"]) == len(ops) == rec["multip"], text
            assert rec["message"] == "", (text, rec["message"])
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
    # after a blank or a tab: the same answer, and the job file's the same
    for lead in LEADS:
        led = [parse_group(x) for x in run(tool, [f"setsg|{lead}{t}|~|~|0" for t in todo])]
        led_job = [parse_job(x) for x in tool("legacy_structure_readers_tool", "spgr",
                                              input_text="".join(lead + t + "\n" for t in todo)).splitlines()]
        assert len(led_job) == len(todo)
        for text, rec, again, j, j_again in zip(todo, direct, led, job, led_job):
            assert answer(again) == answer(rec), (repr(lead), text)
            assert j_again == j, (repr(lead), text)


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
    # after a blank or a tab the changed texts give the same answer
    for lead in LEADS:
        led = [parse_group(x) for x in run(tool, [f"setsg|{lead}{t}|~|~|0" for t in bad])]
        for text, rec, again in zip(bad, built, led):
            assert answer(again) == answer(rec), (repr(lead), text)
    # the symbols themselves build (their groups are checked against gemmi in
    # test_legacy_hall_groups.py), and after a blank or a tab (as the older
    # generation writes its Hall symbols) they are the same symbol
    for hall, line in zip(halls, run(tool, [f"hall|{h}" for h in halls])):
        assert line.split("|")[0] == "0", (hall, line)
    as_given = [parse_group(x) for x in run(tool, [f"setsg|{h}|~|~|0" for h in halls])]
    for lead in LEADS:
        led = [parse_group(x) for x in run(tool, [f"setsg|{lead}{h}|~|~|0" for h in halls])]
        for hall, rec, again in zip(halls, as_given, led):
            assert answer(again) == answer(rec), (repr(lead), hall)


NEITHER = " Neither a space-group symbol nor a Hall symbol: "
# Texts that named another group without a word: (text, option or None,
# message). A number is the whole text, a text of more than the working
# symbol's 20 characters is not cut, a suffix is compared whole, and a Hall
# word stands only where the notation gives its axis.
REFUSED = [
    ("156 junk", None, NEITHER + "156 junk"),          # was P 3 m 1
    ("227e0", None, NEITHER + "227e0"),                # F d -3 m
    ("157.00", None, NEITHER + "157.00"),              # P 3 1 m
    ("14 'x'", None, NEITHER + "14 'x'"),              # P 21/c
    ("2 C2mb", None, NEITHER + "2 C2mb"),              # P -1
    (" 1 2/c 1", None, NEITHER + "1 2/c 1"),           # P 1
    ("14,", "ITC", " Problems in SpaceGroup: 14, => the HM symbol or the number is incorrect"),
    ("14 junk", "ITC", " Problems in SpaceGroup: 14 JUNK => the HM symbol or the number is incorrect"),
    ("P 21/c" + " " * 14 + "junk", None,
     " The space-group symbol has more than 20 characters: P 21/c" + " " * 14 + "junk"),  # P 1 21/c 1
    ("14" + " " * 20 + "99", None, " The space-group symbol has more than 20 characters: 14" + " " * 20 + "99"),
    ("I 41/a c d:12", None, " Wrong setting suffix: I 41/a c d:12"),        # I 41/a c d:1
    ("P 42/n c m:1junk", None, " Wrong setting suffix: P 42/n c m:1junk"),
    ("P 4/n b m:1 junk", None, " Wrong setting suffix: P 4/n b m:1 junk"),
    ("P 4/n b m:1 junk", "HMS", " Wrong setting suffix: P 4/n b m:1 junk"),
    ("P 4/n b m:3", "HMS", " Wrong setting suffix: P 4/n b m:3"),           # built from P 4/n b m
    ("C 1 1 2", None, NEITHER + "C 1 1 2"),            # C 2 1 1
    ("-B 1 2", None, NEITHER + "-B 1 2"),              # B 2/m 1 1
    ("C 2 2 2a", None, NEITHER + "C 2 2 2a"),          # 16 operators of no table
    ("I 2 2 2a", None, NEITHER + "I 2 2 2a"),
    ("P -2 -2b 2", None, NEITHER + "P -2 -2b 2"),
    ("P 4 -2 2", None, NEITHER + "P 4 -2 2"),
    ("P 41 2 2 1", None, NEITHER + "P 41 2 2 1"),
    ("P 411", None, NEITHER + "P 411"),                # P 42 without the check of its word
    ("C 1 1 2", "HAL", " The Hall notation gives no axis to the word 2 in C 1 1 2"),
    ("P 41 2 2 1", "HAL", " The Hall notation gives no axis to the word 2 in P 41 2 2 1"),
]
# Texts that name a group: gemmi's reading of the name (or of the Hall
# symbol) it is written for.
NAMED_AS = [
    ("P 2 2 2 1", "name", "P 2 2 2 1"),    # P 2 2 21; a Hall reading of four words no longer stands
    (" -P 2ybc", "hall", "-P 2ybc"),
    ("\t-P 2ybc", "hall", "-P 2ybc"),
    ("-P 2ybc\t", "hall", "-P 2ybc"),
    ("P21\t21\t21", "name", "P 21 21 21"),
    ("P\t21/c", "name", "P 1 21/c 1"),
    ("\tP 21/c", "name", "P 1 21/c 1"),
    ("R -3 c\t", "name", "R -3 c:H"),
    (" 14 ", "name", "P 1 21/c 1"),
    ("14/", "name", "P 1 21/c 1"),
    ("\t227\t", "name", "F d -3 m:2"),
    ("227:1 ", "name", "F d -3 m:1"),
    ("P 3* 2", "hall", "P 3* 2"),
]


def test_texts_that_named_another_group(tool):
    requests = [f"setsg|{t}|{m or '~'}|~|0" for t, m, _ in REFUSED] + [f"setsg|{t}|~|~|0" for t, _, _ in NAMED_AS]
    out = [parse_group(x) for x in run(tool, requests)]
    for (text, mode, message), rec in zip(REFUSED, out):
        assert (rec["error"], rec["message"], rec["multip"]) == ("1", message, 0), (text, mode)
    for (text, kind, name), rec in zip(NAMED_AS, out[len(REFUSED):]):
        ops = gemmi.symops_from_hall(name) if kind == "hall" else gemmi.find_spacegroup_by_name(name).operations()
        assert rec["error"] == "0", (text, rec["message"])
        assert {op_key(r, t) for r, t in rec["ops"]} == {
            op_key([x // DEN for row in op.rot for x in row], list(op.tran)) for op in ops}, text
    # a job file's spgr line passes the refusal on, and the same group
    job = [parse_job(x) for x in tool("legacy_structure_readers_tool", "spgr", input_text="".join(
        t + "\n" for t, m, _ in REFUSED if m is None)).splitlines()]
    for (text, _, message), (ok, job_message, _) in zip([r for r in REFUSED if r[1] is None], job):
        assert (ok, job_message) == (False, message), text


def test_cif_symbol_read_whole(tool, tmp_path):
    # a CIF's Hermann-Mauguin symbol reaches the constructor whole: its first
    # 20 characters were P 21/c
    long_text = "P 21/c" + " " * 14 + "junk"
    path = tmp_path / "long.cif"
    path.write_text("data_long\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 90\n"
                    f"_cell_angle_beta 100\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M '{long_text}'\n"
                    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                    "Fe1 0.1 0.2 0.3\n")
    got = read_structure(tool, path)
    assert got["error"] == "1  The space-group symbol has more than 20 characters: " + long_text


@pytest.mark.sweep
def test_texts_with_blanks_after_a_blank_or_a_tab(tool):
    # gemmi's symbols with their blanks and its Hall symbols: as written the
    # group gemmi gives (a Hall symbol that the table's Hermann-Mauguin
    # symbols also name, "P 2", the setting of that symbol) or refused; after
    # a blank, after a tab and followed by a tab the same answer
    todo = sample(list(spaced_texts()))
    texts = [t for t, _ in todo]
    as_written = [parse_group(x) for x in run(tool, [f"setsg|{t}|~|~|0" for t in texts])]
    for (text, is_hall), rec in zip(todo, as_written):
        if rec["error"] != "0":
            assert rec["message"] and rec["multip"] == 0, text
            continue
        ops = {op_key(r, t) for r, t in rec["ops"]}
        sg = suite_reading(text)
        if is_hall and (sg is None or ops != gemmi_set(sg)):
            assert ops == {op_key([x // DEN for row in op.rot for x in row], list(op.tran))
                           for op in gemmi.symops_from_hall(text)}, text
        else:
            assert sg is not None and ops == gemmi_set(sg), text
    for form in (" {}", "\t{}", "{}\t"):
        again = [parse_group(x) for x in run(tool, [f"setsg|{form.format(t)}|~|~|0" for t in texts])]
        for text, rec, other in zip(texts, as_written, again):
            assert answer(other) == answer(rec), (repr(form), text)


def test_a_number_with_more_after_it_names_no_group(tool):
    # a number is the whole text before a setting suffix, and a suffix names
    # a setting: every number with a tail ("2,junk_", "14,P2_1/c") is
    # refused, as by the current generation and gemmi, and so is a number
    # with an empty suffix ("14:", "6/:" gave the group), with the option
    # "ITC" too, and by a job file's spgr line
    tails = number_with_more_texts()
    cases = [(t, "~", NEITHER + t.strip()) for t in tails]
    cases += [(t, "ITC", " Problems in SpaceGroup: " + t.strip().upper() + " => the HM symbol or the number is incorrect")
              for t in tails]
    cases += [(t, mode, " Wrong setting suffix: " + t.strip(" \t")) for t in EMPTY_SUFFIX for mode in ("~", "ITC")]
    out = [parse_group(x) for x in run(tool, [f"setsg|{t}|{m}|~|0" for t, m, _ in cases])]
    bad = [(t, m, rec["message"]) for (t, m, message), rec in zip(cases, out)
           if (rec["error"], rec["message"], rec["multip"]) != ("1", message, 0)]
    assert not bad, (len(bad), bad[:10])
    plain = [(t, message) for t, m, message in cases if m == "~"]
    job = [parse_job(x) for x in tool("legacy_structure_readers_tool", "spgr",
                                      input_text="".join(t + "\n" for t, _ in plain)).splitlines()]
    assert [(ok, message) for ok, message, _ in job] == [(False, message) for _, message in plain]
    # texts of exactly the working symbol's 20 characters are read whole
    for (text, name), rec in zip(TWENTY, [parse_group(x) for x in run(tool, [f"setsg|{t}|~|~|0" for t, _ in TWENTY])]):
        assert (rec["error"], rec["message"]) == ("0", ""), text
        assert {op_key(r, t) for r, t in rec["ops"]} == gemmi_set(gemmi.find_spacegroup_by_name(name)), text


# A number with a setting suffix names a setting of its group or nothing:
# groups 62, 63, 64 and 72 have one origin choice, so ":1" and ":2" name
# none of theirs (62:2 read as P b n m, 64:2 as A b m a, 72:2 as I c m a,
# and the ":1" texts as the table's ":1" rows of those groups), as gemmi's
# table has no setting of that number and suffix; their twins that name a
# setting are gemmi's. (text, gemmi's number and suffix)
NUMBER_SUFFIXES = [("62:2", 62, "2"), ("64:2", 64, "2"), ("72:2", 72, "2"), ("62:1", 62, "1"), ("63:1", 63, "1"),
                   ("64:1", 64, "1"), ("72:1", 72, "1"), ("137:1", 137, "1"), ("228:2", 228, "2"),
                   ("166:H", 166, "H"), ("137:2", 137, "2"), ("228:1", 228, "1"), ("166:R", 166, "R")]
# The table's ":1" rows of groups of one origin choice, read by their symbols
# (as written and without blanks): gemmi's operations of the row's Hall
# symbol, of the group gemmi gives the unsuffixed symbol.
OTHER_ORIGIN_ROWS = [("P M N B:1", "Pmnb:1", "P m n b"), ("P B N M:1", "Pbnm:1", "P b n m"),
                     ("P M C N:1", "Pmcn:1", "P m c n"), ("B M M B:1", "Bmmb:1", "B m m b"),
                     ("C C M B:1", "Ccmb:1", "C c m b"), ("I C M A:1", "Icma:1", "I c m a")]


def test_number_suffixes_name_settings_of_the_group(tool):
    settings = {(sg.number, sg.ext): sg for sg in gemmi.spacegroup_table() if not sg.qualifier}
    requests = [f"setsg|{t}|{mode}|~|0" for t, _, _ in NUMBER_SUFFIXES for mode in ("~", "ITC")]
    out = iter(parse_group(x) for x in run(tool, requests))
    for text, number, ext in NUMBER_SUFFIXES:
        sg = settings.get((number, ext))
        for mode, rec in zip(("~", "ITC"), (next(out), next(out))):
            if sg is None:
                assert (rec["error"], rec["message"], rec["multip"]) == ("1", " Wrong setting suffix: " + text, 0), (
                    text, mode)
            else:
                assert rec["error"] == "0", (text, mode, rec["message"])
                assert {op_key(r, t) for r, t in rec["ops"]} == gemmi_set(sg), (text, mode)
    by_symbol = {r["hm"]: r for r in table(tool)}
    requests = [f"setsg|{t}|~|~|0" for row, bare, _ in OTHER_ORIGIN_ROWS for t in (row, bare)]
    out = iter(parse_group(x) for x in run(tool, requests))
    for row, bare, name in OTHER_ORIGIN_ROWS:
        entry = by_symbol[row]
        assert entry["number"] == gemmi.find_spacegroup_by_name(name).number and (entry["number"], "1") not in settings
        want = {op_key([x // DEN for r in op.rot for x in r], list(op.tran)) for op in gemmi.symops_from_hall(entry["hall"])}
        for text, rec in zip((row, bare), (next(out), next(out))):
            assert rec["error"] == "0" and rec["hall"] == entry["hall"], (text, rec["message"])
            assert {op_key(r, t) for r, t in rec["ops"]} == want, text


def test_hall_symbols_of_no_group_of_their_lattice(tool):
    # gemmi's closing of each holds more pure translations than its lattice
    # letter names, and of a symbol that writes its inversion as a word those
    # of its letter alone
    for text, beyond in [(t, True) for t in NO_GROUP_OF_LATTICE] + [(t, False) for t in EXPLICIT_INVERSION]:
        assert (len(pure_translations(text)) > LETTER_TRANSLATIONS[gemmi_hall(text).lstrip("-")[0]]) == beyond, text
    current = tool("set_spacegroup_tool", input_text="".join("S " + t + "\n" for t in NO_GROUP_OF_LATTICE)).splitlines()
    assert len(current) == len(NO_GROUP_OF_LATTICE)
    words = []
    for text, line in zip(NO_GROUP_OF_LATTICE, current):
        f = line.split("|")
        assert f[1] == "1" and f[2].startswith("Set_SpaceGroup@GSPACEGROUPS: "), (text, line)
        words.append(" " + f[2].removeprefix("Set_SpaceGroup@GSPACEGROUPS: "))
        assert words[-1] == (f" The operators of the symbol {text.strip()} are no group of its lattice "
                             "(their products hold translations the lattice lacks)"), text
    for mode in ("~", "HAL"):
        out = [parse_group(x) for x in run(tool, [f"setsg|{t}|{mode}|~|0" for t in NO_GROUP_OF_LATTICE])]
        for text, message, rec in zip(NO_GROUP_OF_LATTICE, words, out):
            assert (rec["error"], rec["message"], rec["multip"]) == ("1", message, 0), (text, mode)
    job = [parse_job(x) for x in tool("legacy_structure_readers_tool", "spgr",
                                      input_text="".join(t + "\n" for t in NO_GROUP_OF_LATTICE)).splitlines()]
    assert [(ok, message) for ok, message, _ in job] == [(False, m) for m in words]


def test_hall_symbols_that_write_their_inversion(tool):
    # an inversion written as a word, or left to improper words, is the
    # group gemmi gives, through the constructor (with and without "HAL")
    # and a job file's spgr line
    want = [{op_key([x // DEN for row in op.rot for x in row], list(op.tran)) for op in gemmi.symops_from_hall(t)}
            for t in EXPLICIT_INVERSION]
    for mode in ("~", "HAL"):
        out = [parse_group(x) for x in run(tool, [f"setsg|{t}|{mode}|~|0" for t in EXPLICIT_INVERSION])]
        for text, ops, rec in zip(EXPLICIT_INVERSION, want, out):
            assert (rec["error"], rec["message"]) == ("0", ""), (text, mode, rec["message"])
            assert {op_key(r, t) for r, t in rec["ops"]} == ops and rec["multip"] == len(ops), (text, mode)
    job = [parse_job(x) for x in tool("legacy_structure_readers_tool", "spgr",
                                      input_text="".join(t + "\n" for t in EXPLICIT_INVERSION)).splitlines()]
    assert [(ok, keys) for ok, _, keys in job] == [(True, ops) for ops in want]


def test_hall_symbols_changed_by_hand_give_gemmis_group_or_are_refused(tool):
    # gemmi's table Hall symbols with an inversion word after them, a "-"
    # added, or a translation letter more on a word: in both generations a
    # symbol that gemmi's closing shows to be no group of its lattice is
    # refused, and one accepted gives gemmi's operators (a refusal of a group
    # is allowed: a repeated word, a shift with letters after it)
    variants = hall_variants()
    lattice_group = [group_of_its_lattice(t) for t in variants]
    assert any(lattice_group) and not all(lattice_group)
    current = tool("set_spacegroup_tool", input_text="".join("S " + t + "\n" for t in variants)).splitlines()
    older = [parse_group(x) for x in run(tool, [f"setsg|{t}|HAL|~|0" for t in variants])]
    assert len(current) == len(variants)
    bad = []
    for text, group, line, rec in zip(variants, lattice_group, current, older):
        f = line.split("|")
        ops = gemmi.symops_from_hall(gemmi_hall(text)) if group else []
        if f[1] == "0" and (not group or frozenset(parse_op(o, with_tau=True) for o in f[-1].split(";")) !=
                            gemmi_ops(ops)):
            bad.append(("current", text, group))
        want = {op_key([x // DEN for row in op.rot for x in row], list(op.tran)) for op in ops}
        if rec["error"] == "0" and (not group or {op_key(r, t) for r, t in rec["ops"]} != want):
            bad.append(("older", text, group, rec["multip"]))
    assert not bad, (len(bad), bad[:10])
