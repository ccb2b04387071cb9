"""One spoilt scan for each value of a scan that no program can use: the
scan of docs/file-formats.md's own example, written by the page's own
writer (write_scan), then spoilt as a scientist might spoil it, run through
every program and module that reads such scans. A program that does not use
the spoilt value takes the scan (status 0; counts stored as reals with a
fraction are rounded to the nearest count, and one line says so); one that
uses it refuses the scan with one line naming the scan, the dataset and the
value, and a run whose only scan is refused ends with status 1 and leaves
the results of the last good run byte for byte, with no file added.

To add a program: its Runner in RUNNERS (the job it runs the scan s1.nxs
with, its results, how it words a refusal), and its name in the `by` of the
cases whose value it uses."""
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


# ---------------------------------------------------------------------------
# The programs and modules, each with the job it runs s1.nxs with.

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
    records: tuple = ()  # files written as the run goes, not results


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


def vtk_line(kind, stage, text):
    if kind == "reader":
        return f"scan_load 1 {text}"
    return f"scan_load -1 py_scan_load: {text}" if stage == "load" else \
        f"scan_to_reciprocal -1 py_scan_to_reciprocal: {text}"


RUNNERS = {
    "Ombrix": Runner("Ombrix", ombrix_setup, lambda d: run([program("Ombrix"), "j"], d),
                     lambda kind, stage, text: f"    Error reading {SCAN}: {text}" if kind == "reader"
                     else f"    {text}: skipped",
                     lambda note: "    " + note,
                     lambda kind: " => Ombrix stopped!: no scan could be " + ("read" if kind == "reader" else
                                                                             "used: each scan read was refused or skipped"),
                     -2,
                     ("j.log",)),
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
                          lambda note: note),
}


# ---------------------------------------------------------------------------
# The scans: the page's example, spoilt.

NF = 21  # the example's frames


def example_values():
    """What the page's script gives write_scan for its example scan."""
    f, x, z = np.meshgrid(np.arange(NF), np.arange(NX), np.arange(NZ), indexing="ij")
    spot = 400 * np.exp(-((f - 10) ** 2 / 4 + (x - 16) ** 2 / 6 + (z - 30) ** 2 / 6))
    return spot + 5, dict(omega=np.linspace(20.0, 24.0, NF), monitor=10000.0, time=1.0, gamma=35.0, wavelength=1.2)


def replace(path, name, data):
    with h5py.File(path, "r+") as f:
        del f[name]
        f[name] = data


def counts_of(path):
    with h5py.File(path, "r") as f:
        return f[COUNTS][()]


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


def write(path, counts=None, **change):
    """The page's example through write_scan, with the given values changed;
    counts of another type than write_scan's 32-bit integers stored as given
    in their place."""
    spot, values = example_values()
    values.update(change)
    writer("entry0")(path, np.rint(spot) if counts is None else counts, **values)
    if counts is not None and np.asarray(counts).dtype != np.int32:
        replace(path, COUNTS, counts)


def with_counts(make):
    """The example with counts make(counts as write_scan stored them)."""
    def spoil(path):
        write(path)
        replace(path, COUNTS, make(counts_of(path)))
    return spoil


def one_pixel(dtype, value):
    def make(c):
        c = c.astype(dtype)
        c[3, 2, 1] = value
        return c
    return make


def no_frames(path):
    write(path)
    replace(path, COUNTS, np.zeros((0, NX, NZ), np.int32))
    rewrite_table(path, lambda names, data: (names, data[:, :0], None))


def without_monitor_and_time(path):
    write(path)
    keep = lambda names: [k for k, n in enumerate(names) if n not in ("monitor1", "acquisitionspy")]  # noqa: E731
    rewrite_table(path, lambda names, data: ([names[k] for k in keep(names)], data[keep(names)], None))


def transposed_table(path):
    write(path)
    rewrite_table(path, lambda names, data: (names, data.T.copy(), None))


def names_as_integers(path):
    write(path)
    rewrite_table(path, lambda names, data: (names, data, np.arange(len(names), dtype=np.int32)))


def with_frame_value(name, frame, value, base):
    v = np.full(NF, base)
    v[frame - 1] = value
    return {name: v}


@dataclasses.dataclass
class Case:
    id: str
    spoil: Callable  # writes the spoilt scan at a path
    text: Optional[str]  # the refusal (the scan check's, or the reader's message); None: every program takes it
    by: tuple = ()  # the programs that use the value, and so refuse the scan
    kind: str = "check"  # "reader": the reader refuses the file; "check": the scan check refuses the scan
    stage: str = "use"  # "load": refused where the scan is read; "use": where its values are used
    also: dict = dataclasses.field(default_factory=dict)  # a program's own refusal, where it takes another part
    note: Optional[str] = None  # the scan check's note, for every program that takes the scan


EVERY = tuple(RUNNERS)
ANGLES = ("Ombrix", "Soltren", "py_vtlo_vtk")  # every angle of every frame
S = f"Scan {SCAN}: "
BEYOND = (f"read_nexus_oxn: {COUNTS} in {SCAN}: pixel z = 2, x = 3 of frame 4 holds {{}}, beyond the counts' range "
          "0 to 2147483647 (1 such pixel)")
SHAPE = S + COUNTS + " has the shape {}, not the instrument's {} (frames, x, z)"
NO_ANGLES = S + "no angles (no scanned variables: " + TABLE + "{} in " + SCAN + ": {})"
WAVE = S + "entry0/wavelength gives the wavelength {}, and the instrument's WAVE below 0.01 takes each scan's own"
VTK_WAVE = S + "entry0/wavelength gives the wavelength {}, and the described wave is below 0.001"
NO_MONITOR = S + "no monitor (" + TABLE + "variables_names/name holds no monitor1 or monitor_1)"


def waves(value):
    return dict(text=WAVE.format(value), by=ANGLES, also={"py_vtlo_vtk": VTK_WAVE.format(value)})


CASES = [
    Case("monitor nan", lambda p: write(p, monitor=np.full(NF, np.nan)),
         S + TABLE + "data gives monitor1 (variable 4) nan in frame 1, not a monitor above 0", ("Ombrix", "Polvex")),
    # Polvex takes frame 1 alone
    Case("monitor 0 in frame 11", lambda p: write(p, **with_frame_value("monitor", 11, 0.0, 10000.0)),
         S + TABLE + "data gives monitor1 (variable 4) 0 in frame 11, not a monitor above 0", ("Ombrix",)),
    Case("time 0 in frame 2, no monitor", lambda p: (write(p, **with_frame_value("time", 2, 0.0, 1.0)),
                                                     rewrite_table(p, lambda n, d: (n[:3] + n[4:], np.delete(d, 3, 0),
                                                                                    None))),
         S + TABLE + "data gives acquisitionspy (variable 4) 0 in frame 2, not a counting time above 0",
         ("Ombrix", "Polvex"), also={"Polvex": NO_MONITOR}),
    # a monitor at or below 1: Ombrix normalises by the counting time
    # instead, which must be one then (Polvex takes the monitor)
    Case("monitor 0.5, time nan", lambda p: write(p, monitor=0.5, time=np.nan),
         S + TABLE + "data gives acquisitionspy (variable 5) nan in frame 1, not a counting time above 0, and the time "
         "stands for the monitor at or below 1 (monitor1 (variable 4) 0.5 in frame 1)", ("Ombrix",)),
    Case("monitor 0.5, no time", lambda p: (write(p, monitor=0.5),
                                            rewrite_table(p, lambda n, d: (n[:4], d[:4], None))),
         S + TABLE + "data gives monitor1 (variable 4) 0.5 in frame 1, not a monitor above 1, and the counting time "
         "that stands for such a monitor is not there (" + TABLE + "variables_names/name holds no acquisitionspy)",
         ("Ombrix",)),
    Case("neither monitor nor time", without_monitor_and_time,
         S + "Neither monitor nor time found (" + TABLE + "variables_names/name holds no monitor1 or monitor_1 nor "
         "acquisitionspy)", ("Ombrix", "Polvex"), also={"Polvex": NO_MONITOR}),
    Case("gamma nan", lambda p: write(p, gamma=np.nan),
         S + TABLE + "data gives gamma (variable 2) nan in frame 1, not a finite angle", EVERY),
    # a fixed position: chi in four-circle geometry (py_vtlo_vtk takes none of the page's normal-beam scan)
    Case("chi inf", lambda p: write(p, chi=np.inf),
         S + "entry0/instrument/chi/value gives chi inf, not a finite angle", ("Ombrix", "Soltren")),
    Case("omega inf in frame 21", lambda p: write(p, omega=np.r_[np.linspace(20.0, 24.0, NF)[:-1], np.inf]),
         S + TABLE + "data gives omega (variable 1) inf in frame 21, not a finite angle", ANGLES),
    Case("mode 7", lambda p: write(p, mode=7),
         S + "entry0/instrument/SingleCrystalSettings/mode gives the geometry mode 7, not 0 (NB), 1 (4C) or 2 (MT)",
         ANGLES),
    # Polvex only names the scan's wavelength in its pattern
    Case("wavelength 1e-45", lambda p: write(p, wavelength=1e-45),
         **waves("1.4013e-45, which has no finite reciprocal in single precision")),
    Case("wavelength 0", lambda p: write(p, wavelength=0.0), **waves("0, which is not above 0")),
    Case("uint32 count 4e9", with_counts(one_pixel(np.uint32, 4000000000)), BEYOND.format(4000000000), EVERY,
         kind="reader", stage="load"),
    Case("int64 count 2^40", with_counts(one_pixel(np.int64, 2 ** 40)), BEYOND.format(2 ** 40), EVERY,
         kind="reader", stage="load"),
    Case("real count nan", with_counts(one_pixel(np.float32, np.nan)),
         f"read_nexus_oxn: {COUNTS} in {SCAN}: pixel z = 2, x = 3 of frame 4 holds nan, not a count (1 such pixel)",
         EVERY, kind="reader", stage="load"),
    Case("negative count", with_counts(one_pixel(np.int32, -3)),
         S + COUNTS + " holds -3 counts at pixel z = 2, x = 3 of frame 4, below 0 (1 such pixel)", EVERY,
         stage="load"),
    Case("counts as reals with fractions", lambda p: write(p, counts=example_values()[0].astype(np.float32)), None,
         note=S + COUNTS + " holds counts as reals, 4946 values with a fraction, each rounded to the nearest count "
         "(the first 5.0000005 at pixel z = 30, x = 15 of frame 2)"),
    Case("no frames", no_frames, S + COUNTS + f" has the shape (0, {NX}, {NZ}): no frames", EVERY, stage="load"),
    # Polvex takes the columns as the scan has them
    Case("counts (frames, z, x)", with_counts(lambda c: c.transpose(0, 2, 1).copy()),
         SHAPE.format(f"({NF}, {NZ}, {NX})", f"({NF}, {NX}, {NZ})"), EVERY,
         also={"Polvex": SHAPE.format(f"({NF}, {NZ}, {NX})", f"({NF}, nx, {NZ})")}),
    Case("counts (x, z, frames)", with_counts(lambda c: c.transpose(1, 2, 0).copy()),
         SHAPE.format(f"({NX}, {NZ}, {NF})", f"({NF}, {NX}, {NZ})"), EVERY,
         also={"Polvex": SHAPE.format(f"({NX}, {NZ}, {NF})", f"({NF}, nx, {NZ})")}),
    Case("table transposed", transposed_table,
         NO_ANGLES.format("data", f"extents {NF} x 5, not 5 variables x {NF} frames of the counts"), EVERY),
    Case("variable names as integers", names_as_integers,
         NO_ANGLES.format("variables_names/name", "holds integers, not texts"), EVERY),
]


def test_every_row_says_the_values_it_may_hold():
    """Every dataset of the page's NeXus tables, and every variable of the
    table of scanned variables, says which values it may hold."""
    for name in ("entry0", "entry0 variables", "entry0 raw", "entry0 virtual", "entry1"):
        for row in table(name):
            assert row.get("values", "").strip(), (name, row)


def test_the_page_quotes_the_lines_the_programs_say():
    """The lines the page's table of what a scan may hold quotes for s1.nxs
    are those the programs say of the cases here."""
    said = {c.text for c in CASES} | {c.note for c in CASES} | {t for c in CASES for t in c.also.values()}
    quoted = [q for row in table("scan values") for q in re.findall(r'"([^"]+)"', row["the line"])
              if q.startswith(("Scan s1.nxs:", "read_nexus_oxn:"))]
    assert len(quoted) >= len(table("scan values"))
    assert [q for q in quoted if q not in said] == []


def test_the_base_scan_is_the_pages_example(tmp_path):
    """What the cases spoil is the scan the page's script writes: the same
    datasets, of the same values."""
    mine, theirs = tmp_path / "mine.nxs", script_scan("entry0", tmp_path / "script")
    write(mine)
    with h5py.File(mine, "r") as a, h5py.File(theirs, "r") as b:
        names = []
        a.visit(names.append)
        other = []
        b.visit(other.append)
        assert names == other
        for n in names:
            if isinstance(a[n], h5py.Dataset):
                assert np.array_equal(a[n][()], b[n][()]), n


# ---------------------------------------------------------------------------
# The runs.

def files_of(folder):
    return {str(f.relative_to(folder)): f.read_bytes() for f in folder.rglob("*") if f.is_file()}


@pytest.fixture(scope="module")
def good_run(tmp_path_factory):
    """A folder of each program after its run on the page's example: the
    last good results; each test copies it."""
    made = {}

    def copy(name, to):
        if name not in made:
            r = RUNNERS[name]
            d = tmp_path_factory.mktemp(name.lower())
            r.setup(d)
            write(d / SCAN)
            rc, out = r.run(d)
            assert rc == 0, out[-3000:]
            made[name] = d
        shutil.copytree(made[name], to)
        return to
    return copy


def results(runner, folder):
    return {f: b for f, b in files_of(folder).items() if f != SCAN and f not in runner.records}


PAIRS = [(c, name) for c in CASES for name in RUNNERS]


@pytest.mark.parametrize("case,name", PAIRS, ids=[f"{c.id}-{n}" for c, n in PAIRS])
def test_spoilt_scan(tmp_path, good_run, case, name):
    r = RUNNERS[name]
    d = good_run(name, tmp_path / "run")
    before = results(r, d)
    case.spoil(d / SCAN)
    rc, out = r.run(d)
    lines = out.splitlines()
    if name not in case.by:
        assert rc == 0, out[-3000:]
        if case.note is not None:
            assert lines.count(r.note(case.note)) == 1, out[-3000:]
        assert not any("rror" in line or "skipped" in line for line in lines), out[-3000:]
        return
    said = r.line(case.kind, case.stage, case.also.get(name, case.text))
    assert rc == 1 and said in lines, (said, out[-3000:])
    if r.stop is not None:
        assert lines[r.stop_at] == r.stop(case.kind), out[-3000:]
    after = results(r, d)
    assert set(after) == set(before), out[-3000:]
    assert [f for f in before if after[f] != before[f]] == [], out[-3000:]


def test_counts_as_reals_are_rounded_not_cut(tmp_path):
    """Counts stored as reals give the results of the same counts rounded to
    the nearest count (as integers), not those of the counts cut (the page's
    example raised by 0.6, so that the two differ in every frame)."""
    spot = (example_values()[0] + 0.6).astype(np.float32).astype(np.float64)
    for name, r in RUNNERS.items():
        got = {}
        for how, counts in (("reals", spot.astype(np.float32)), ("rounded", np.floor(spot + 0.5)),
                            ("cut", np.floor(spot))):
            d = tmp_path / name / how
            d.mkdir(parents=True)
            r.setup(d)
            write(d / SCAN, counts=counts)
            rc, out = r.run(d)
            assert rc == 0, out[-3000:]
            got[how] = results(r, d)
        assert got["reals"] == got["rounded"], name
        assert got["reals"] != got["cut"], name
