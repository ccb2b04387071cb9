"""What the programs that take a wavelength from the instrument file beside
scans that record their own say, on their shipped examples (made as
tools/example.sh makes them): an instrument file without WAVE says once
which wavelength the run takes and from where; a scan whose own wavelength
is more than 1 % from the one taken is said once a scan, with both."""
import re

import h5py
import numpy as np
import pytest

from test_unreadable_inputs import BY_NAME, example, run  # noqa: F401 (example: the fixture)

# program, its instrument file, what it writes before a line of the job's
# reading and before a line of a scan's notes
TAKERS = {
    "Ombrix": ("example.instr", "      ", "    "),
    "Polvex": ("k3e.instr", "     => ", "    "),
    "Soltren": ("flat.instr", " => ", "      "),
    "Tessaly": ("cyl.instr", "     => ", "        "),
}


def instrument_wave(path):
    m = re.search(r"^WAVE\s+(\S+)", path.read_text(), re.M)
    return float(m.group(1))


def without_wave(path):
    path.write_text("".join(line for line in path.read_text().splitlines(keepends=True)
                            if not line.upper().startswith("WAVE ")))


def set_scan_wave(path, wave):
    with h5py.File(path, "r+") as f:
        del f["entry0/wavelength"]
        f["entry0/wavelength"] = np.float32(wave)


def short(v):
    """A value as the lines name it: the shortest of six significant
    digits, of the 4-byte real the program holds."""
    return "%g" % float(np.float32(v))


def other_wave_line(scan, scan_wave, taken, source):
    s, t = float(np.float32(scan_wave)), float(np.float32(taken))
    return (f"Scan {scan}: entry0/wavelength gives the wavelength {short(s)}, {'%.3g' % (100 * abs(s - t) / t)} % "
            f"from the wavelength {short(t)} the run takes ({source})")


@pytest.mark.parametrize("name", ["Ombrix", "Polvex", "Soltren"])
def test_a_scans_own_wavelength_far_from_the_instruments_is_said(tmp_path, example, name):
    """The instrument's WAVE beside scans that record 1.1 times it: each
    scan said once, naming both; the run goes on with the instrument's."""
    instrument, _, note = TAKERS[name]
    p = BY_NAME[name]
    d = example(name, tmp_path / "run")
    wave = instrument_wave(d / instrument)
    for scan in p.scans:
        set_scan_wave(d / scan, wave * 1.1)
    rc, out = run(name, d, p.args)
    assert rc == 0, out[-3000:]
    lines = out.splitlines()
    for scan in p.scans:
        line = note + other_wave_line(scan, wave * 1.1, wave, "the WAVE of " + instrument)
        assert lines.count(line) == 1, (line, out[-3000:])
    assert len([line for line in lines if "% from the wavelength" in line]) == len(p.scans)


def test_tessaly_says_the_two_wavelengths_of_each_scan(tmp_path, example):
    """Tessaly's own lines of a scan whose wavelength is not the instrument's."""
    p = BY_NAME["Tessaly"]
    d = example("Tessaly", tmp_path / "run")
    for scan in p.scans:
        set_scan_wave(d / scan, 1.32)
    rc, out = run("Tessaly", d, p.args)
    assert rc == 0, out[-3000:]
    lines = out.splitlines()
    assert lines.count("        Warning! Wavelengths from instrument and nexus differ! Instrument wavelength will be "
                       "used") == len(p.scans)
    assert lines.count("        Wavelength (instrument): 1.2000") == len(p.scans)
    assert lines.count("        Wavelength (nexus): 1.3200") == len(p.scans)


@pytest.mark.parametrize("name", ["Ombrix", "Polvex", "Soltren", "Tessaly"])
def test_an_instrument_file_without_wave_says_the_wavelength_taken(tmp_path, example, name):
    """The example's instrument file without its WAVE line: the default
    0.5 angstrom is taken, said once; and, where the scans record their own,
    each scan's own beside it (Tessaly says them in its own lines)."""
    instrument, job, note = TAKERS[name]
    p = BY_NAME[name]
    d = example(name, tmp_path / "run")
    scan_wave = instrument_wave(d / instrument)
    without_wave(d / instrument)
    _, out = run(name, d, p.args)
    lines = out.splitlines()
    said = job + (f"Instrument file {instrument} gives no WAVE: the wavelength taken is its default, 0.5 angstrom, "
                  "not each scan's own (WAVE 0 takes those)")
    assert lines.count(said) == 1, out[-3000:]
    if name != "Tessaly":
        for scan in p.scans:
            line = note + other_wave_line(scan, scan_wave, 0.5,
                                          f"the default of {instrument}, which gives no WAVE")
            assert lines.count(line) == 1, (line, out[-3000:])


def test_tunor_without_wave_says_the_wavelength_it_starts_from(tmp_path, example):
    """Tunor's fit starts from the instrument's wavelength unless the job
    gives one: without either, the default, said once."""
    p = BY_NAME["Tunor"]
    d = example("Tunor", tmp_path / "run")
    without_wave(d / "inst.txt")
    _, out = run("Tunor", d, p.args)
    said = ("    Instrument file inst.txt gives no WAVE: the wavelength taken is its default, 0.5 angstrom (a WAVE line "
            "of the job gives another)")
    assert out.splitlines().count(said) == 1, out[-3000:]
    # a WAVE of the job: nothing to say
    job = d / "job.vtl"
    job.write_text(job.read_text().replace("GEOMETRY nb\n", "GEOMETRY nb\nWAVE 1.2\n"))
    _, out = run("Tunor", d, p.args)
    assert "gives no WAVE" not in out, out[-3000:]


@pytest.mark.parametrize("name", ["Ombrix", "Polvex", "Soltren", "Tessaly", "Tunor"])
def test_the_shipped_examples_say_nothing_of_their_wavelength(tmp_path, example, name):
    p = BY_NAME[name]
    d = example(name, tmp_path / "run")
    rc, out = run(name, d, p.args)
    assert rc == 0, out[-3000:]
    assert "gives no WAVE" not in out and "% from the wavelength" not in out and "Wavelengths from" not in out
