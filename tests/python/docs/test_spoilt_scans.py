"""One spoilt scan for each value of a scan that no program can use: the
scan of docs/file-formats.md's own example, written by the page's own
writer (write_scan), then spoilt as a scientist might spoil it, run through
every program and module that reads such scans. A program that does not use
the spoilt value takes the scan (status 0; counts stored as reals with a
fraction are rounded to the nearest count, and one line says so where the
counts are used); one that uses it refuses the scan with one line naming
the scan, the dataset and the value, and a run whose only scan is refused
ends with status 1 and leaves the results of the last good run byte for
byte, with no file added.

A program of a detector of its own (Brethil's 864 x 128, Lumeth's and
Corvane's 256 x 640) takes the page's example on that detector: the same
spot and frames, the flat background around them, its counts in the dataset
the program reads. Tarvo reads it as the NeXus numor data/001001.nxs. The
page's ZEBRA example (entry1) is spoilt the same way for the two programs
that read that layout, Tarvo and Soltren.

To add a program: its Runner in RUNNERS (the job it runs the scan with, its
results, how it words a refusal), and its name in the `by` of the cases
whose value it uses."""
import dataclasses
import re
import shutil
import subprocess
from typing import Callable, Optional

import h5py
import numpy as np
import pytest

import frame_tools as ft
from conftest import SOURCE_DIR, build_dir, module_env, tool_env
from test_file_formats import NX, NZ, script_scan, table, writer

COUNTS = "entry0/data_scan/detector_data/data"
TABLE = "entry0/data_scan/scanned_variables/"
SCAN = "s1.nxs"
MODE = "entry0/instrument/SingleCrystalSettings/mode"


def run(cmd, cwd, env=None):
    """A run on one thread, its report clock fixed (Ombrix dates its reports)."""
    env = dict(env or tool_env(), OMP_NUM_THREADS="1", OMBRIX_CLOCK="2026 12 28 10 00 00 000")
    res = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors="replace", stdin=subprocess.DEVNULL,
                         env=env, timeout=600)
    return res.returncode, res.stdout + res.stderr


def program(name):
    exe = build_dir() / "bin" / name
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    return str(exe)


def instrument(folder):
    """The page's detector (NZ rows, NX columns); WAVE 0: each scan's own
    wavelength is used."""
    ft.write_instrument(folder / "i.instr", nx=NX, nz=NZ, dist=300.0, gap_x=2.0, gap_z=2.0, wave=0.0, ipsd=2)


@dataclasses.dataclass(frozen=True)
class Detector:
    """The detector a program reads the scan on: its columns and rows, the
    dataset its counts are read from, and whose size a refusal names."""
    nx: int = NX
    nz: int = NZ
    counts: str = COUNTS
    size_of: str = "the instrument's"


PAGE = Detector()
CALBRIN = Detector(864, 128, size_of="the detector's")
K21 = Detector(640, 256, counts="entry0/data_scan/detector_data/data_raw", size_of="the detector's")
NPI = Detector(size_of="NPI's")  # Tarvo's detector, the page's, as its configuration gives it
DESCRIBED = Detector(size_of="the described detector's")  # py_vtlo_vtk's, the page's, as scan_instrm gives it


# ---------------------------------------------------------------------------
# The programs and modules, each with the job it runs its scan with.

@dataclasses.dataclass
class Runner:
    name: str
    setup: Callable  # writes the job and what it names into a folder
    run: Callable  # runs it there: (status, output)
    # how it words a refusal: (kind, stage, the text) -> its line; kind
    # "reader" for the reader's message, "check" for the scan check's; stage
    # "load" where the scan is read, "use" where its values are used
    line: Callable
    note: Callable  # the line of a note of the scan check
    stop: Optional[Callable] = None  # kind -> the stop line of a run whose only scan is refused
    stop_at: int = -1  # where the stop line stands among the last lines
    records: tuple = ()  # files (or folders, ending in "/") written as the run goes, not results
    detector: Detector = PAGE
    scan: str = SCAN  # the scan's file in the run's folder
    base: dict = dataclasses.field(default_factory=dict)  # values of the example changed for the job
    counts: bool = True  # its results come from the counts (Ostrel's from the angles alone)


def ombrix_setup(d):
    instrument(d)
    shutil.copy(SOURCE_DIR / "examples" / "example.cry", d / "c.cry")
    (d / "j.vtl").write_text(f"instrument_file i.instr\ncrystal_file c.cry\nintegrate\nsrang 0 0.5\nscans 1\n{SCAN}\n")


def polvex_setup(d):
    instrument(d)
    (d / "polvex.vtl").write_text(f"instrument_file i.instr\nrectangle 20 32\nsingle\nscans 1\n{SCAN}\n")


def soltren_setup(d):
    instrument(d)
    (d / "s.vtl").write_text(f"instrument_file i.instr\nauto\nthreshold 100\nmin_size 3\nscans 1\n{SCAN}\n")


def ostrel_setup(d):
    (d / "ostrel.inp").write_text(f"{SCAN}\n1.2\n0.1 0 0\n0 0.1 0\n0 0 0.1\n")


def brethil_setup(d):
    (d / "brethil.vtl").write_text(f"file_vana {SCAN}\n")


def lumeth_setup(d):
    (d / "rows.fit").write_text("0 0 0 0 1 0\n" * K21.nx)  # every count kept in its row
    (d / "lumeth.vtl").write_text(f"fit rows.fit\nscans 1\n{SCAN}\n")


def corvane_setup(d):
    b = [0] + list(range(14, 14 * 18, 14)) + [257]  # targets equal to the boundaries: every count kept
    (d / "rows.msk").write_text(ft.mask_text(np.array(b, np.float32), np.tile(b, (K21.nx, 1))))
    (d / "corvane.vtl").write_text(f"mask rows.msk\nscans 1\n{SCAN}\n")


def tessaly_setup(d):
    instrument(d)
    (d / "tessaly.vtl").write_text(f"instrument_file i.instr\nscans 1\n{SCAN}\n")


# Tarvo: the example's reflection, (1 0 0) of a UB that puts it at the
# example's gamma and middle frame, read as the NeXus numor 1001 on the
# page's detector (NPI rows, columns, pixel sizes) and integrated whether
# strong or weak (ADD 0), without WAV: the scan's own wavelength is used.
TARVO_NUMOR = "data/001001.nxs"


def tarvo_ub():
    """A UB matrix whose a* points at gamma 35, nu 0 at omega 22 (the
    example's middle frame) in normal beam, for the example's wavelength."""
    wave, gamma, omega = 1.2, np.radians(35.0), np.radians(22.0)
    lab = np.array([np.sin(gamma), np.cos(gamma) - 1.0, 0.0]) / wave
    c, s = np.cos(-omega), np.sin(-omega)
    a = np.array([c * lab[0] - s * lab[1], s * lab[0] + c * lab[1], 0.0])
    b = np.cross([0.0, 0.0, 1.0], a)
    return np.column_stack([a, b, [0.0, 0.0, np.linalg.norm(a)]])


def tarvo_setup(d):
    (d / "data").mkdir()
    (d / "alphas.dat").write_text("1.0\n" * (NZ * NX))  # every pixel of efficiency 1
    (d / "r.usr").write_text("\n".join([
        "TARVO", "INS k12", "NXS", "DAT data", f"NPI {NZ} {NX} 2.0 2.0", "DET 300.0",
        f"IJK 5 {NZ - 4} 5 {NX - 4} 1 21", "ADD 0", "REF 0", "SIG 2.0", "ELL 150", "PRI 1", "CAR 0",
        "NUM", "1001 1001"]) + "\n")


def vtk_line(kind, stage, text):
    if kind == "reader":
        return f"scan_load 1 {text}"
    return f"scan_load -1 py_scan_load: {text}" if stage == "load" else \
        f"scan_to_reciprocal -1 py_scan_to_reciprocal: {text}"


# The module: the page's detector described (its wave 0: the scan's own is
# taken), the scan loaded and turned into scattering vectors; a digest of
# the points, written when both calls succeed, stands for its results.
VTK_SNIPPET = f"""
import hashlib, sys
import numpy as np
import py_vtlo_vtk as v
v.scan_instrm({{'ipsd': 2, 'nx': {NX}, 'nz': {NZ}, 'dx': 2.0, 'dz': 2.0, 'dist': 300.0}})
code, msg, n, th, mx = v.scan_load({SCAN!r})
if code:
    print('scan_load', code, msg)
    sys.exit(1)
pts, cells, vals = np.zeros((n, 3), np.float32), np.zeros((n, 2), np.int64), np.zeros(n, np.float32)
code, msg = v.scan_to_reciprocal('d19', th, pts, cells, vals)
if code:
    print('scan_to_reciprocal', code, msg)
    sys.exit(1)
open('digest.txt', 'w').write(hashlib.sha256(pts.tobytes() + vals.tobytes()).hexdigest() + '\\n')
"""


def lines_of(reader, check):
    """A runner's line: the reader's message after reader, the check's
    after check and before its ending."""
    head, tail = check
    return lambda kind, stage, text: reader + text if kind == "reader" else head + text + tail


RUNNERS = {
    "Ombrix": Runner("Ombrix", ombrix_setup, lambda d: run([program("Ombrix"), "j"], d),
                     lambda kind, stage, text: f"    Error reading {SCAN}: {text}" if kind == "reader"
                     else f"    {text}: skipped",
                     lambda note: "    " + note,
                     lambda kind: " => Ombrix stopped!: no scan could be " + ("read" if kind == "reader" else
                                                                             "used: each scan read was refused or skipped"),
                     -2, ("j.log",)),
    "Polvex": Runner("Polvex", polvex_setup, lambda d: run([program("Polvex")], d),
                     lambda kind, stage, text: f"    {text}" if kind == "reader" else f"    {text}: scan skipped",
                     lambda note: "    " + note,
                     lambda kind: " => Polvex stopped!: no scan could be " + ("read" if kind == "reader"
                                                                              else "integrated"), -2),
    "Soltren": Runner("Soltren", soltren_setup, lambda d: run([program("Soltren"), "s.vtl"], d),
                      lambda kind, stage, text: f"      {text}" if kind == "reader" else f" => {text}: skipped",
                      lambda note: "      " + note,
                      lambda kind: " => Fatal error: no scan could be " + ("read" if kind == "reader" else
                                                                          "searched: each scan read was refused or "
                                                                          "skipped")),
    "py_vtlo_vtk": Runner("py_vtlo_vtk", lambda d: None,
                          lambda d: run(["/usr/bin/python3", "-c", VTK_SNIPPET], d, env=module_env()), vtk_line,
                          lambda note: note, detector=DESCRIBED),
    # one scan a run: a refused scan ends it with status 1
    "Ostrel": Runner("Ostrel", ostrel_setup, lambda d: run([program("Ostrel")], d),
                     lines_of("      ", (" => Ostrel: ", "")), lambda note: "      " + note, counts=False),
    "Brethil": Runner("Brethil", brethil_setup, lambda d: run([program("Brethil"), "brethil.vtl"], d),
                      lines_of("      ", (" => Brethil: ", "")), lambda note: "      " + note, detector=CALBRIN),
    "Lumeth": Runner("Lumeth", lumeth_setup, lambda d: run([program("Lumeth"), "lumeth.vtl"], d),
                     lines_of("      ", (" => Error! ", ", not written")), lambda note: "      " + note,
                     lambda kind: " => Error! No scan could be read", detector=K21),
    "Corvane": Runner("Corvane", corvane_setup, lambda d: run([program("Corvane"), "corvane.vtl"], d),
                      lines_of("      ", (" => Error! ", ", not written")), lambda note: "      " + note,
                      lambda kind: " => Error! No scan could be read", detector=K21),
    "Tessaly": Runner("Tessaly", tessaly_setup, lambda d: run([program("Tessaly")], d),
                      lines_of("        ", ("        ", ": skipped")), lambda note: "        " + note,
                      lambda kind: "     => Tessaly stopped!: no scan could be read", -2),
    "Tarvo": Runner("Tarvo", tarvo_setup, lambda d: run([program("Tarvo"), "r"], d),
                    lambda kind, stage, text: f" !!! {text} Numor 001001 Skipped !!!", lambda note: " " + note,
                    lambda kind: " => Message Error: No numor of the intervals could be read", -2,
                    ("r.ans", "debug.inf", "Ellipsoids/"), detector=NPI, scan=TARVO_NUMOR,
                    base=dict(numor=1001, hkl=(1.0, 0.0, 0.0), ub=tarvo_ub())),
}


# ---------------------------------------------------------------------------
# The scans: the page's example, spoilt.

NF = 21  # the example's frames


def example_values(det=PAGE):
    """What the page's script gives write_scan for its example scan, on the
    detector det (the page's own: the example itself)."""
    f, x, z = np.meshgrid(np.arange(NF), np.arange(det.nx), np.arange(det.nz), indexing="ij")
    spot = 400 * np.exp(-((f - 10) ** 2 / 4 + (x - 16) ** 2 / 6 + (z - 30) ** 2 / 6))
    return spot + 5, dict(omega=np.linspace(20.0, 24.0, NF), monitor=10000.0, time=1.0, gamma=35.0, wavelength=1.2)


def replace(path, name, data):
    with h5py.File(path, "r+") as f:
        del f[name]
        f[name] = data


def counts_of(path, det):
    with h5py.File(path, "r") as f:
        return f[det.counts][()]


def rewrite_table(path, change):
    """The table of scanned variables made anew from change(names, data)."""
    with h5py.File(path, "r+") as f:
        sv = f["entry0/data_scan/scanned_variables"]
        names = [n.decode() if isinstance(n, bytes) else n for n in sv["variables_names/name"][()]]
        names, data, store = change(names, sv["data"][()])
        for k in ("variables_names/name", "variables_names/scanned", "data"):
            del sv[k]
        if store is None:
            sv.create_dataset("variables_names/name", data=names, dtype=h5py.string_dtype())
        else:
            sv["variables_names/name"] = store
        sv["variables_names/scanned"] = np.zeros(len(names), np.int32)
        sv["data"] = data


@dataclasses.dataclass(frozen=True)
class Target:
    """Where a case writes its scan: the path, the detector, and the
    example's values the program's job changes."""
    path: object
    det: Detector = PAGE
    base: tuple = ()


def write(t, counts=None, **change):
    """The page's example through write_scan, with the given values changed;
    counts of another type than write_scan's 32-bit integers stored as given
    in their place, and the counts moved to the dataset the program reads."""
    spot, values = example_values(t.det)
    values.update(dict(t.base))
    values.update(change)
    writer("entry0")(t.path, np.rint(spot) if counts is None else counts, **values)
    if counts is not None and np.asarray(counts).dtype != np.int32:
        replace(t.path, COUNTS, counts)
    if t.det.counts != COUNTS:
        with h5py.File(t.path, "r+") as f:
            f.move(COUNTS, t.det.counts)


def with_counts(make):
    """The example with counts make(counts as write_scan stored them)."""
    def spoil(t):
        write(t)
        replace(t.path, t.det.counts, make(counts_of(t.path, t.det)))
    return spoil


def one_pixel(dtype, value):
    def make(c):
        c = c.astype(dtype)
        c[3, 2, 1] = value
        return c
    return make


def no_frames(t):
    write(t)
    replace(t.path, t.det.counts, np.zeros((0, t.det.nx, t.det.nz), np.int32))
    rewrite_table(t.path, lambda names, data: (names, data[:, :0], None))


def without_monitor_and_time(t):
    write(t)
    keep = lambda names: [k for k, n in enumerate(names) if n not in ("monitor1", "acquisitionspy")]  # noqa: E731
    rewrite_table(t.path, lambda names, data: ([names[k] for k in keep(names)], data[keep(names)], None))


def transposed_table(t):
    write(t)
    rewrite_table(t.path, lambda names, data: (names, data.T.copy(), None))


def one_row_too_few(t):
    write(t)
    rewrite_table(t.path, lambda names, data: (names, data[:-1], None))


def wavelength_as_double(value):
    def spoil(t):
        write(t)
        replace(t.path, "entry0/wavelength", np.float64(value))
    return spoil


def names_as_integers(t):
    write(t)
    rewrite_table(t.path, lambda names, data: (names, data, np.arange(len(names), dtype=np.int32)))


def with_frame_value(name, frame, value, base):
    v = np.full(NF, base)
    v[frame - 1] = value
    return {name: v}


def frame_stored_twice(t):
    """The example with its frame 11 stored twice (counts and table): 22
    frames over the same omega range."""
    write(t)
    with h5py.File(t.path, "r+") as f:
        c = f[t.det.counts][()]
        data = f[TABLE + "data"][()]
    replace(t.path, t.det.counts, np.insert(c, 11, c[10], axis=0))
    rewrite_table(t.path, lambda names, d: (names, np.insert(data, 11, data[:, 10], axis=1), None))


def time_stored(value, dtype):
    """The example without its monitor, the counting time value in every
    frame, its table stored in dtype (the value as dtype holds it)."""
    def spoil(t):
        write(t)

        def change(names, data):
            data = data.astype(dtype)
            data[names.index("acquisitionspy")] = dtype(value)
            keep = [k for k, n in enumerate(names) if n != "monitor1"]
            return [names[k] for k in keep], data[keep], None
        rewrite_table(t.path, change)
    return spoil


def with_dead_frame(frame):
    """The example with every count of one frame 0."""
    def make(c):
        c = c.copy()
        c[frame - 1] = 0
        return c
    return with_counts(make)


def with_detector_total(frame, value):
    """The example whose table logs the detector's total counts a frame,
    value in one frame."""
    def spoil(t):
        write(t)

        def change(names, data):
            total = np.full((1, data.shape[1]), 1000.0, data.dtype)
            total[0, frame - 1] = value
            return names + ["detector"], np.vstack([data, total]), None
        rewrite_table(t.path, change)
    return spoil


def with_temperature(value, name="temperature"):
    def spoil(t):
        write(t)
        with h5py.File(t.path, "r+") as f:
            f["entry0/sample/" + name] = np.float32(value)
    return spoil


@dataclasses.dataclass
class Case:
    id: str
    spoil: Callable  # writes the spoilt scan at a Target
    # the refusal (the scan check's, or the reader's message), or a function
    # of the detector giving it; None: every program takes it
    text: object
    by: tuple = ()  # the programs that use the value, and so refuse the scan
    kind: str = "check"  # "reader": the reader refuses the file; "check": the scan check refuses the scan
    stage: str = "use"  # "load": refused where the scan is read; "use": where its values are used
    also: dict = dataclasses.field(default_factory=dict)  # a program's own refusal, where it takes another part
    note: Optional[str] = None  # the scan check's note, for every program that takes the scan and its counts
    quiet: tuple = ()  # the programs that take the scan and its counts but not those the note is of


def said(runner, text):
    """A line of the page's scan s1.nxs as the runner says it: of its
    detector's counts and its scan's file."""
    if callable(text):
        text = text(runner.detector)
    return text.replace(COUNTS + " ", runner.detector.counts + " ").replace(SCAN, runner.scan)


ANGLES = ("Ombrix", "Soltren", "py_vtlo_vtk")  # every angle of every frame
SCANS = ("Ombrix", "Polvex", "Soltren", "py_vtlo_vtk", "Tessaly", "Tarvo")  # the detector's angle, the table
READERS = tuple(RUNNERS)
COUNTING = tuple(n for n, r in RUNNERS.items() if r.counts)  # the programs whose results come from the counts
S = f"Scan {SCAN}: "
BEYOND = (f"read_nexus_oxn: {COUNTS} in {SCAN}: pixel z = 2, x = 3 of frame 4 holds {{}}, beyond the counts' range "
          "0 to 2147483647 (1 such pixel)")
NO_ANGLES = S + "no angles (no scanned variables: " + TABLE + "{} in " + SCAN + ": {})"
WAVE = S + "entry0/wavelength gives the wavelength {}, and the instrument's WAVE below 0.01 takes each scan's own"
VTK_WAVE = S + "entry0/wavelength gives the wavelength {}, and the described wave is below 0.001"
TARVO_WAVE = S + "entry0/wavelength gives the wavelength {}, and no WAV is given"
NO_MONITOR = S + "no monitor (" + TABLE + "variables_names/name holds no monitor1 or monitor_1)"
# Lumeth and Corvane write the scan's values as read: one that is no finite
# number would go into a result
WRITERS = ("Lumeth", "Corvane")


def as_read(text):
    """The refusal of a value written as read, by the programs that write
    the whole scan."""
    return {name: S + text + ", not a finite number to write as read" for name in WRITERS}


def shape(stored, expected):
    """The refusal of counts of the shape stored (in the detector's
    columns x and rows z, and frames f), not the one expected."""
    def text(det):
        sizes = dict(f=NF, x=det.nx, z=det.nz)
        def form(axes):
            return "(" + ", ".join(str(sizes[a]) if a in sizes else a for a in axes.split()) + ")"
        return S + COUNTS + f" has the shape {form(stored)}, not {det.size_of} {form(expected)} (frames, x, z)"
    return text


def waves(value, written=False):
    """A wavelength no run can use, refused where the scan's own is taken;
    one that is no number (written) also by the programs that write it as
    read."""
    also = {"py_vtlo_vtk": VTK_WAVE.format(value), "Tarvo": TARVO_WAVE.format(value)}
    if written:
        also.update(as_read("entry0/wavelength gives the wavelength " + value.split(",")[0]))
    return dict(text=WAVE.format(value), by=ANGLES + ("Polvex", "Tessaly", "Tarvo") + (WRITERS if written else ()),
                also=also)


CASES = [
    Case("monitor nan", lambda t: write(t, monitor=np.full(NF, np.nan)),
         S + TABLE + "data gives monitor1 (variable 4) nan in frame 1, not a monitor above 0",
         ("Ombrix", "Polvex", "Tessaly", "Tarvo") + WRITERS,
         also=as_read(TABLE + "data gives monitor1 (variable 4) nan in frame 1")),
    Case("monitor -0.0", lambda t: write(t, monitor=np.full(NF, -0.0)),
         S + TABLE + "data gives monitor1 (variable 4) -0 in frame 1, not a monitor above 0",
         ("Ombrix", "Polvex", "Tessaly", "Tarvo")),
    # Polvex takes frame 1 alone
    Case("monitor 0 in frame 11", lambda t: write(t, **with_frame_value("monitor", 11, 0.0, 10000.0)),
         S + TABLE + "data gives monitor1 (variable 4) 0 in frame 11, not a monitor above 0",
         ("Ombrix", "Tessaly", "Tarvo")),
    # Tarvo normalises a scan without a monitor by its counting time
    Case("time 0 in frame 2, no monitor", lambda t: (write(t, **with_frame_value("time", 2, 0.0, 1.0)),
                                                     rewrite_table(t.path, lambda n, d: (n[:3] + n[4:],
                                                                                         np.delete(d, 3, 0), None))),
         S + TABLE + "data gives acquisitionspy (variable 4) 0 in frame 2, not a counting time above 0",
         ("Ombrix", "Polvex", "Tessaly", "Tarvo"), also={"Polvex": NO_MONITOR, "Tessaly": NO_MONITOR}),
    # a monitor at or below 1: Ombrix normalises by the counting time
    # instead, which must be one then (Polvex, Tessaly and Tarvo take the monitor)
    Case("monitor 0.5, time nan", lambda t: write(t, monitor=0.5, time=np.nan),
         S + TABLE + "data gives acquisitionspy (variable 5) nan in frame 1, not a counting time above 0, and the time "
         "stands for the monitor at or below 1 (monitor1 (variable 4) 0.5 in frame 1)", ("Ombrix",) + WRITERS,
         also=as_read(TABLE + "data gives acquisitionspy (variable 5) nan in frame 1")),
    Case("monitor 0.5, no time", lambda t: (write(t, monitor=0.5),
                                            rewrite_table(t.path, lambda n, d: (n[:4], d[:4], None))),
         S + TABLE + "data gives monitor1 (variable 4) 0.5 in frame 1, not a monitor above 1, and the counting time "
         "that stands for such a monitor is not there (" + TABLE + "variables_names/name holds no acquisitionspy)",
         ("Ombrix",)),
    # ... and one without a time by 1 s a frame
    Case("neither monitor nor time", without_monitor_and_time,
         S + "Neither monitor nor time found (" + TABLE + "variables_names/name holds no monitor1 or monitor_1 nor "
         "acquisitionspy)", ("Ombrix", "Polvex", "Tessaly"), also={"Polvex": NO_MONITOR, "Tessaly": NO_MONITOR}),
    # Ostrel's detector angle is 2theta
    Case("gamma nan", lambda t: write(t, gamma=np.nan),
         S + TABLE + "data gives gamma (variable 2) nan in frame 1, not a finite angle", SCANS + WRITERS,
         also=as_read(TABLE + "data gives gamma (variable 2) nan in frame 1")),
    # finite values no instrument writes: a detector's angle beyond a turn
    # (Polvex takes frame 1 alone), a sample angle beyond three turns
    Case("gamma 9999", lambda t: write(t, gamma=9999.0),
         S + TABLE + "data gives gamma (variable 2) 9999 in frame 1, not an angle a detector takes (-360 to 360)", SCANS),
    Case("gamma 1e30 in frame 5", lambda t: write(t, **with_frame_value("gamma", 5, 1e30, 35.0)),
         S + TABLE + "data gives gamma (variable 2) 1e+30 in frame 5, not an angle a detector takes (-360 to 360)",
         tuple(n for n in SCANS if n != "Polvex")),
    Case("omega 9999 in frame 11",
         lambda t: write(t, omega=np.where(np.arange(NF) == 10, 9999.0, np.linspace(20.0, 24.0, NF))),
         S + TABLE + "data gives omega (variable 1) 9999 in frame 11, not an angle within three turns (-1080 to 1080)",
         ANGLES + ("Ostrel", "Tarvo")),
    # the programs that step through omega: the frame where the first frame
    # and the step place it, within a quarter of a step (Ostrel takes each
    # frame's own, Polvex frame 1, Tessaly the detector's angle)
    Case("a frame stored twice", frame_stored_twice,
         S + TABLE + "data gives omega (variable 1) 21.2 in frame 7, not within a quarter step of 20 + 6 x 0.190476 = "
         "21.1429", ANGLES + ("Tarvo",)),
    # monitors and times whose normalisation no result holds (Ombrix takes
    # the time where the monitor is at or below 1)
    Case("monitor 3e38", lambda t: write(t, monitor=np.full(NF, 3e38)),
         S + TABLE + "data gives monitor1 (variable 4) 3e+38 in frame 1, not a monitor of at most 1e15",
         ("Ombrix", "Polvex", "Tessaly", "Tarvo")),
    Case("monitor 1e-30 in frame 1", lambda t: write(t, **with_frame_value("monitor", 1, 1e-30, 10000.0)),
         S + TABLE + "data gives monitor1 (variable 4) 1e-30 in frame 1, not a monitor of at least 0.001",
         ("Polvex", "Tessaly", "Tarvo")),
    Case("monitor 1e-30", lambda t: write(t, monitor=np.full(NF, 1e-30)),
         S + TABLE + "data gives monitor1 (variable 4) 1e-30 in frame 1, not a monitor of at least 0.001",
         ("Polvex", "Tessaly", "Tarvo")),
    Case("time 3e38, no monitor", lambda t: (write(t, time=np.full(NF, 3e38)),
                                             rewrite_table(t.path, lambda n, d: (n[:3] + n[4:], np.delete(d, 3, 0),
                                                                                 None))),
         S + TABLE + "data gives acquisitionspy (variable 4) 3e+38 in frame 1, not a counting time of at most 1e7 s",
         ("Ombrix", "Polvex", "Tessaly", "Tarvo"), also={"Polvex": NO_MONITOR, "Tessaly": NO_MONITOR}),
    # the page's bounds at their edges, stored in 4 bytes or 8: inside; a
    # value a 4-byte real tells from an edge: beyond (without a monitor,
    # Ombrix and Tarvo normalise by the time; Polvex and Tessaly need one)
    *[Case(f"time 1e-6 as {kind}, no monitor", time_stored(1e-6, dtype), NO_MONITOR, ("Polvex", "Tessaly"))
      for kind, dtype in (("a double", np.float64), ("a single", np.float32))],
    Case("time 9.9e-7 as a double, no monitor", time_stored(9.9e-7, np.float64),
         S + TABLE + "data gives acquisitionspy (variable 4) 9.9e-07 in frame 1, not a counting time of at least 1e-6 s",
         ("Ombrix", "Polvex", "Tessaly", "Tarvo"), also={"Polvex": NO_MONITOR, "Tessaly": NO_MONITOR}),
    Case("time 1e7 as a double, no monitor", time_stored(1e7, np.float64), NO_MONITOR, ("Polvex", "Tessaly")),
    Case("time 1.0001e7, no monitor", time_stored(1.0001e7, np.float32),
         S + TABLE + "data gives acquisitionspy (variable 4) 1.0001e+07 in frame 1, not a counting time of at most 1e7 s",
         ("Ombrix", "Polvex", "Tessaly", "Tarvo"), also={"Polvex": NO_MONITOR, "Tessaly": NO_MONITOR}),
    Case("monitor 1e15", lambda t: write(t, monitor=np.full(NF, 1e15)), None),
    Case("monitor 1.001e15", lambda t: write(t, monitor=np.full(NF, 1.001e15)),
         S + TABLE + "data gives monitor1 (variable 4) 1.001e+15 in frame 1, not a monitor of at most 1e15",
         ("Ombrix", "Polvex", "Tessaly", "Tarvo")),
    Case("monitor 0.001", lambda t: write(t, monitor=np.full(NF, 0.001)), None),
    Case("monitor 0.00099", lambda t: write(t, monitor=np.full(NF, 0.00099)),
         S + TABLE + "data gives monitor1 (variable 4) 0.00099 in frame 1, not a monitor of at least 0.001",
         ("Polvex", "Tessaly", "Tarvo")),
    # a frame that counts nothing among frames that count: taken as
    # measured, said once (Polvex and Brethil take frame 1 alone)
    Case("frame 11 counts nothing", with_dead_frame(11), None,
         note=S + COUNTS + " holds no count in frame 11 of 21, where its other frames count: taken as measured",
         quiet=("Polvex", "Brethil")),
    # a frame whose monitor is below 1 % of the scan's median, where the
    # monitor normalises the frames: taken as measured, said once (Polvex
    # takes frame 1 alone; the others normalise by no monitor)
    Case("monitor 5 in frame 11 among 1e5", lambda t: write(t, **with_frame_value("monitor", 11, 5.0, 1e5)), None,
         note=S + TABLE + "data gives monitor1 (variable 4) 5 in frame 11, below 1 % of the scan's median monitor "
         "100000: taken as measured",
         quiet=("Polvex", "Soltren", "py_vtlo_vtk", "Brethil", "Lumeth", "Corvane")),
    # the detector's total counts a frame, written as read by the programs
    # that write the table
    Case("detector total inf in frame 3", with_detector_total(3, np.inf),
         S + TABLE + "data gives detector (variable 6) inf in frame 3, not a finite number to write as read", WRITERS),
    Case("set-point temperature inf", with_temperature(np.inf, "setpoint_temperature"),
         S + "the scan gives the set-point temperature inf, not a finite number to write as read",
         ("Polvex", "Tessaly") + WRITERS),
    Case("temperature inf", with_temperature(np.inf),
         S + "entry0/sample/temperature gives the temperature inf, not a finite number to write as read",
         ("Polvex", "Tessaly") + WRITERS),
    # a header value written as read into a result: the pattern's, the merged
    # scan's and the rewritten scans' temperature
    Case("temperature nan", with_temperature(np.nan),
         S + "entry0/sample/temperature gives the temperature nan, not a finite number to write as read",
         ("Polvex", "Tessaly") + WRITERS),
    # a fixed position: chi in four-circle geometry (py_vtlo_vtk and Tarvo take none of the page's normal-beam
    # scan; Ostrel takes the four-circle angles of every scan)
    Case("chi inf", lambda t: write(t, chi=np.inf),
         S + "entry0/instrument/chi/value gives chi inf, not a finite angle", ("Ombrix", "Soltren", "Ostrel") + WRITERS,
         also=as_read("entry0/instrument/chi/value gives chi inf")),
    Case("omega inf in frame 21", lambda t: write(t, omega=np.r_[np.linspace(20.0, 24.0, NF)[:-1], np.inf]),
         S + TABLE + "data gives omega (variable 1) inf in frame 21, not a finite angle",
         ANGLES + ("Ostrel", "Tarvo") + WRITERS, also=as_read(TABLE + "data gives omega (variable 1) inf in frame 21")),
    Case("mode 7", lambda t: write(t, mode=7),
         S + "entry0/instrument/SingleCrystalSettings/mode gives the geometry mode 7, not 0 (NB), 1 (4C) or 2 (MT)",
         ANGLES + ("Tarvo",)),
    # a mode stored as a real that is no whole number is no geometry, named as stored
    *[Case(f"mode {v} as a real", lambda t, v=v: (write(t), replace(t.path, MODE, np.float32(v))),
           S + MODE + f" gives the geometry mode {v}, not 0 (NB), 1 (4C) or 2 (MT)", ANGLES + ("Tarvo",))
      for v in ("0.5", "nan")],
    # WAVE 0: Polvex writes the scan's own wavelength into its pattern, Tessaly into the scan it writes
    Case("wavelength 1e-45", lambda t: write(t, wavelength=1e-45),
         **waves("1.4013e-45, which has no finite reciprocal in single precision")),
    Case("wavelength 0", lambda t: write(t, wavelength=0.0), **waves("0, which is not above 0")),
    # a wavelength of 8 bytes, beyond what any beam has: every reflection at 0 or beyond reach
    Case("wavelength 1e-30 as a double", wavelength_as_double(1e-30), **waves("1e-30, which is below 0.01 angstrom")),
    Case("wavelength 1000", lambda t: write(t, wavelength=1000.0), **waves("1000, which is above 100 angstrom")),
    Case("wavelength nan", lambda t: write(t, wavelength=np.nan), **waves("nan, which is not a finite number",
                                                                          written=True)),
    Case("uint32 count 4e9", with_counts(one_pixel(np.uint32, 4000000000)), BEYOND.format(4000000000), READERS,
         kind="reader", stage="load"),
    Case("int64 count 2^40", with_counts(one_pixel(np.int64, 2 ** 40)), BEYOND.format(2 ** 40), READERS,
         kind="reader", stage="load"),
    Case("real count nan", with_counts(one_pixel(np.float32, np.nan)),
         f"read_nexus_oxn: {COUNTS} in {SCAN}: pixel z = 2, x = 3 of frame 4 holds nan, not a count (1 such pixel)",
         READERS, kind="reader", stage="load"),
    # booleans (a mask stored in the counts' place) are no counts
    Case("counts as booleans", with_counts(lambda c: c > 100),
         f"read_nexus_oxn: {COUNTS} in {SCAN}: holds enumerated values, not counts", READERS, kind="reader",
         stage="load"),
    Case("negative count", with_counts(one_pixel(np.int32, -3)),
         S + COUNTS + " holds -3 counts at pixel z = 2, x = 3 of frame 4, below 0 (1 such pixel)", COUNTING,
         stage="load"),
    Case("counts as reals with fractions", lambda t: write(t, counts=example_values(t.det)[0].astype(np.float32)),
         None,
         note=S + COUNTS + " holds counts as reals, 4946 values with a fraction, each rounded to the nearest count "
         "(the first 5.0000005 at pixel z = 30, x = 15 of frame 2)"),
    Case("no frames", no_frames, lambda det: S + COUNTS + f" has the shape (0, {det.nx}, {det.nz}): no frames",
         READERS, stage="load"),
    # Polvex takes the columns as the scan has them
    Case("counts (frames, z, x)", with_counts(lambda c: c.transpose(0, 2, 1).copy()), shape("f z x", "f x z"),
         COUNTING, also={"Polvex": shape("f z x", "f nx z")}),
    # the counts' frames are then not the table's: Ostrel, which needs the table alone, has none
    Case("counts (x, z, frames)", with_counts(lambda c: c.transpose(1, 2, 0).copy()), shape("x z f", "f x z"),
         READERS, also={"Polvex": shape("x z f", "f nx z"),
                        "Ostrel": NO_ANGLES.format("data", f"extents 5 x {NF}, not 5 variables x {NX} frames of "
                                                           f"the counts ({COUNTS}, of shape ({NX}, {NZ}, {NF}))")}),
    # Lumeth and Corvane write the table as read: a scan without one, without one
    Case("table transposed", transposed_table,
         NO_ANGLES.format("data", f"extents {NF} x 5, not 5 variables x {NF} frames of the counts"),
         SCANS + ("Ostrel",)),
    Case("table of one row too few", one_row_too_few,
         NO_ANGLES.format("data", f"extents 4 x {NF}, not 5 variables x {NF} frames of the counts"),
         SCANS + ("Ostrel",)),
    Case("variable names as integers", names_as_integers,
         NO_ANGLES.format("variables_names/name", "holds integers, not texts"), SCANS + ("Ostrel",)),
]


def test_every_row_says_the_values_it_may_hold():
    """Every dataset of the page's NeXus tables, and every variable of the
    table of scanned variables, says which values it may hold."""
    for name in ("entry0", "entry0 variables", "entry0 raw", "entry0 virtual", "entry1"):
        for row in table(name):
            assert row.get("values", "").strip(), (name, row)


def test_the_page_quotes_the_lines_the_programs_say():
    """The lines the page's table of what a scan may hold quotes for s1.nxs
    are those the programs say of the cases here, on the page's detector."""
    page = Runner("page", None, None, None, None)
    said_here = {said(page, c.text) for c in CASES if c.text is not None} | {c.note for c in CASES} | \
        {said(page, t) for c in CASES for t in c.also.values()}
    quoted = [q for row in table("scan values") for q in re.findall(r'"([^"]+)"', row["the line"])
              if q.startswith(("Scan s1.nxs:", "read_nexus_oxn:"))]
    assert len(quoted) >= len(table("scan values"))
    assert [q for q in quoted if q not in said_here] == []


def test_the_page_names_every_program_that_checks():
    """The section on what a scan may hold names every program of the table
    among those that call the check."""
    section = re.search(r"### What a scan may hold\n(.*?)\n<!-- table: scan values -->",
                        (SOURCE_DIR / "docs" / "file-formats.md").read_text(), re.S).group(1)
    assert [n for n in RUNNERS if f"`{n}`" not in section] == []


def test_the_base_scan_is_the_pages_example(tmp_path):
    """What the cases spoil is the scan the page's script writes: the same
    datasets, of the same values; on a detector of a program's own, the
    same frames, spot and background."""
    mine, theirs = tmp_path / "mine.nxs", script_scan("entry0", tmp_path / "script")
    write(Target(mine))
    with h5py.File(mine, "r") as a, h5py.File(theirs, "r") as b:
        names = []
        a.visit(names.append)
        other = []
        b.visit(other.append)
        assert names == other
        for n in names:
            if isinstance(a[n], h5py.Dataset):
                assert np.array_equal(a[n][()], b[n][()]), n
        page = b[COUNTS][()]
    for det in (CALBRIN, K21):
        wide = tmp_path / f"{det.nx}.nxs"
        write(Target(wide, det))
        c = counts_of(wide, det)
        assert c.shape == (NF, det.nx, det.nz)
        assert np.array_equal(c[:, :NX, :NZ], page)
        assert np.all(c[:, NX:, :] == 5) and np.all(c[:, :, NZ:] == 5)


# ---------------------------------------------------------------------------
# The runs.

def files_of(folder):
    return {str(f.relative_to(folder)): f.read_bytes() for f in folder.rglob("*") if f.is_file()}


def target(runner, folder):
    return Target(folder / runner.scan, runner.detector, tuple(runner.base.items()))


@pytest.fixture(scope="module")
def good_run(tmp_path_factory):
    """A folder of each program after its run on the page's example: the
    last good results; each test copies it."""
    return good_runs(tmp_path_factory, write)


def good_runs(tmp_path_factory, write_scan, prefix=""):
    """Each program's folder after its run on the scan write_scan makes,
    made once (its folder named prefix and the program), copied for each
    test."""
    made = {}

    def copy(name, to):
        if name not in made:
            r = RUNNERS[name]
            d = tmp_path_factory.mktemp(prefix + name.lower())
            r.setup(d)
            write_scan(target(r, d))
            rc, out = r.run(d)
            assert rc == 0, out[-3000:]
            made[name] = d
        shutil.copytree(made[name], to)
        return to
    return copy


def results(runner, folder):
    return {f: b for f, b in files_of(folder).items()
            if f != runner.scan and not any(f == k or (k.endswith("/") and f.startswith(k)) for k in runner.records)}


def contents(files):
    """What result files hold: a NeXus file as its datasets (HDF5 stamps
    its objects with the time they were made, so two runs' files differ in
    bytes), any other file as its bytes."""
    def of(name, data):
        if not name.endswith(".nxs"):
            return data
        import io
        held = {}
        with h5py.File(io.BytesIO(data), "r") as f:
            def take(n, o):
                if isinstance(o, h5py.Dataset):
                    v = np.asarray(o[()])
                    held[n] = (o.dtype.str, o.shape, repr(v.tolist()) if v.dtype.kind == "O" else v.tobytes())
            f.visititems(take)
        return held
    return {name: of(name, data) for name, data in files.items()}


PAIRS = [(c, name) for c in CASES for name in RUNNERS]


@pytest.mark.parametrize("case,name", PAIRS, ids=[f"{c.id}-{n}" for c, n in PAIRS])
def test_spoilt_scan(tmp_path, good_run, case, name):
    r = RUNNERS[name]
    d = good_run(name, tmp_path / "run")
    before = results(r, d)
    case.spoil(target(r, d))
    rc, out = r.run(d)
    lines = out.splitlines()
    if name not in case.by:
        assert rc == 0, out[-3000:]
        if case.note is not None:
            said_by = r.counts and name not in case.quiet
            assert lines.count(r.note(said(r, case.note))) == (1 if said_by else 0), out[-3000:]
        assert not any("rror" in line or "skipped" in line for line in lines), out[-3000:]
        return
    line = r.line(case.kind, case.stage, said(r, case.also.get(name, case.text)))
    assert rc == 1 and line in lines, (line, out[-3000:])
    if r.stop is not None:
        assert lines[r.stop_at] == r.stop(case.kind), out[-3000:]
    after = results(r, d)
    assert set(after) == set(before), out[-3000:]
    assert [f for f in before if after[f] != before[f]] == [], out[-3000:]


def test_counts_as_reals_are_rounded_not_cut(tmp_path):
    """Counts stored as reals give the results of the same counts rounded to
    the nearest count (as integers), not those of the counts cut (the page's
    example raised by 0.6 and 0.2 in turn, so that the two differ in every
    frame, and in the ratios of its pixels), in every program whose results
    come from the counts; the rounded counts stored as half-precision reals
    (whole numbers, each held exactly) give them too."""
    for name in COUNTING:
        r = RUNNERS[name]
        spot = example_values(r.detector)[0]
        _, x, z = np.indices(spot.shape)
        spot = (spot + np.where((x + z) % 2 == 0, 0.6, 0.2)).astype(np.float32).astype(np.float64)
        got = {}
        for how, counts in (("reals", spot.astype(np.float32)), ("rounded", np.floor(spot + 0.5)),
                            ("cut", np.floor(spot)), ("half", np.floor(spot + 0.5).astype(np.float16))):
            d = tmp_path / name / how
            d.mkdir(parents=True)
            r.setup(d)
            write(target(r, d), counts=counts)
            rc, out = r.run(d)
            assert rc == 0, out[-3000:]
            got[how] = contents(results(r, d))
        assert got["reals"] == got["rounded"] == got["half"], name
        assert got["reals"] != got["cut"], name


# ---------------------------------------------------------------------------
# The second institute's layout (entry1), which Tarvo and Soltren read: the
# page's ZEBRA example (its script's), spoilt the same way. Its motors are
# datasets of their own, one value or one a frame; it holds no monitor and
# no counting time (Tarvo normalises it by 1 s a frame).

Z_COUNTS = "entry1/ZEBRA/area_detector2/data"
ZEBRA_READERS = ("Tarvo", "Soltren")


def write_zebra(t, **change):
    """The page's ZEBRA example through its write_scan, with the given values
    changed (and those of the job its write_scan takes)."""
    import inspect
    spot, values = example_values(t.det)
    w = writer("entry1")
    values = {k: v for k, v in values.items() if k in ("omega", "gamma", "wavelength")}
    takes = inspect.signature(w).parameters
    values.update({k: v for k, v in dict(t.base).items() if k in takes})
    values.update(change)
    w(t.path, np.rint(spot), **values)


def zebra_counts(make):
    def spoil(t):
        write_zebra(t)
        with h5py.File(t.path, "r") as f:
            c = f[Z_COUNTS][()]
        replace(t.path, Z_COUNTS, make(c))
    return spoil


def zebra_omega_nan(t):
    omega = np.linspace(20.0, 24.0, NF)
    omega[4] = np.nan
    write_zebra(t, omega=omega)


Z_CASES = [
    # a motor logged a value a frame names the frame
    Case("rotation_angle nan in frame 5", zebra_omega_nan,
         S + "entry1/sample/rotation_angle gives omega nan in frame 5, not a finite angle", ZEBRA_READERS),
    Case("polar_angle inf", lambda t: write_zebra(t, gamma=np.inf),
         S + "entry1/ZEBRA/area_detector2/polar_angle gives gamma inf, not a finite angle", ZEBRA_READERS),
    Case("zebra_mode bi", lambda t: write_zebra(t, mode="bi"),
         S + "entry1/zebra_mode gives the geometry mode bi, not nb (NB)", ZEBRA_READERS),
    Case("wavelength 0", lambda t: write_zebra(t, wavelength=0.0),
         S + "entry1/ZEBRA/monochromator/wavelength gives the wavelength 0, which is not above 0, and the "
         "instrument's WAVE below 0.01 takes each scan's own", ZEBRA_READERS,
         also={"Tarvo": S + "entry1/ZEBRA/monochromator/wavelength gives the wavelength 0, which is not above 0, "
                            "and no WAV is given"}),
    Case("negative count", zebra_counts(one_pixel(np.int32, -3)),
         S + Z_COUNTS + " holds -3 counts at pixel z = 2, x = 3 of frame 4, below 0 (1 such pixel)", ZEBRA_READERS,
         stage="load"),
    Case("uint32 count 4e9", zebra_counts(one_pixel(np.uint32, 4000000000)),
         f"read_nexus_psi_zebra: {Z_COUNTS} in {SCAN}: pixel z = 2, x = 3 of frame 4 holds 4000000000, beyond the "
         "counts' range 0 to 2147483647 (1 such pixel)", ZEBRA_READERS, kind="reader", stage="load"),
    Case("counts (frames, z, x)", zebra_counts(lambda c: c.transpose(0, 2, 1).copy()),
         lambda det: S + Z_COUNTS + f" has the shape ({NF}, {NZ}, {NX}), not {det.size_of} ({NF}, {NX}, {NZ}) "
         "(frames, x, z)", ZEBRA_READERS),
]


@pytest.fixture(scope="module")
def good_zebra_run(tmp_path_factory):
    """As good_run, on the page's ZEBRA example."""
    return good_runs(tmp_path_factory, write_zebra, "zebra-")


Z_PAIRS = [(c, name) for c in Z_CASES for name in ZEBRA_READERS]


@pytest.mark.parametrize("case,name", Z_PAIRS, ids=[f"{c.id}-{n}" for c, n in Z_PAIRS])
def test_spoilt_zebra_scan(tmp_path, good_zebra_run, case, name):
    r = RUNNERS[name]
    d = good_zebra_run(name, tmp_path / "run")
    before = results(r, d)
    case.spoil(target(r, d))
    rc, out = r.run(d)
    lines = out.splitlines()
    line = r.line(case.kind, case.stage, said(r, case.also.get(name, case.text)))
    assert rc == 1 and line in lines, (line, out[-3000:])
    assert lines[r.stop_at] == r.stop(case.kind), out[-3000:]
    after = results(r, d)
    assert after == before, out[-3000:]


@pytest.mark.parametrize("name", ("Polvex", "Tessaly"))
def test_a_usable_wave_leaves_the_scans_own_unchecked(tmp_path, name):
    """With the instrument's WAVE 1.2 a scan's own wavelength is not the
    run's: a scan of wavelength 0 or nan is taken as one of 1.2 is, giving
    the same results; but Tessaly's merged scan records the scan's own, as
    read, and a nan it would so write refuses the scan."""
    r = RUNNERS[name]
    got = {}
    for wave in (1.2, 0.0, np.nan):
        d = tmp_path / str(wave)
        d.mkdir()
        r.setup(d)
        ft.write_instrument(d / "i.instr", nx=NX, nz=NZ, dist=300.0, gap_x=2.0, gap_z=2.0, wave=1.2, ipsd=2)
        write(target(r, d), wavelength=wave)
        rc, out = r.run(d)
        if name == "Tessaly" and np.isnan(wave):
            line = r.line("check", "use", S + "entry0/wavelength gives the wavelength nan, not a finite number to "
                                              "write as read")
            assert rc == 1 and line in out.splitlines() and not list(d.glob("*_tsy.nxs")), out[-3000:]
            continue
        assert rc == 0 and not any("rror" in line or "skipped" in line for line in out.splitlines()), out[-3000:]
        files = contents(results(r, d))
        assert files, out[-3000:]
        for held in files.values():
            if isinstance(held, dict):
                assert held.pop("entry0/wavelength")[2] == np.float32(wave).tobytes()
        got[wave] = files
    assert got[0.0] == got[1.2] and got.get(np.nan, got[1.2]) == got[1.2]
