"""A file name a job gives as the rest of its line (instrument_file,
crystal_file) keeps a comment written after it: the line that says such a
file is not there says that the comment is part of the name, in every
program that reads the name so (their shipped examples, made as
tools/example.sh makes them)."""
import pytest

from test_unreadable_inputs import BY_NAME, example, run  # noqa: F401 (example: the fixture)


# program, the job line of the file, the line that says the file is missing
COMMENTED = [
    ("Ombrix", "instrument_file example.instr",
     " => Ombrix stopped!: get_instrument: Instrument file example.instr   ! the instrument not found"),
    ("Ombrix", "crystal_file example.cry",
     " => Ombrix stopped!: get_phase: Crystal file example.cry   ! the instrument not found"),
    ("Polvex", "instrument_file k3e.instr",
     " => Polvex stopped!: read_vtl: instrument file k3e.instr   ! the instrument not found"),
    ("Soltren", "instrument_file flat.instr", " => Fatal error: Instrument file flat.instr   ! the instrument not found"),
    ("Tessaly", "instrument_file cyl.instr",
     "     => Tessaly stopped!: read_vtl: instrument file cyl.instr   ! the instrument not found"),
]


@pytest.mark.parametrize("name,line,stop", COMMENTED, ids=[f"{c[0]}-{c[1].split()[0]}" for c in COMMENTED])
def test_a_comment_after_a_file_name_is_said_part_of_it(tmp_path, example, name, line, stop):
    p = BY_NAME[name]
    d = example(name, tmp_path / "run")
    job = d / p.job
    text = job.read_text()
    assert line + "\n" in text
    job.write_text(text.replace(line + "\n", line + "   ! the instrument\n"))
    rc, out = run(name, d, p.args)
    assert rc == 1
    assert stop + " (a comment after a file name is part of it)" in out.splitlines(), out[-3000:]
