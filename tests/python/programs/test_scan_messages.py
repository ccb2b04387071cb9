"""Every program that reads NeXus scans, on its shipped example's scans (made
as tools/example.sh makes them) with one dataset the run needs removed from
each scan: every scan is named with the dataset it misses and the reader's
reason ("<path> not found in <scan>"), and a run left with no scan ends with
its stop line and exit status 1, as before. Tarvo names each NeXus numor of
either layout so, and py_vtlo_vtk.scan_load gives the reader's message the
same way."""
import json
import subprocess

import h5py
import pytest

import nexus_files as nf
from conftest import module_env

from test_unreadable_inputs import BY_NAME, NO_NUMOR_READ, example, run  # noqa: F401 (example: the fixture)

DATA = "entry0/data_scan/detector_data/"
NAME = "entry0/instrument/name"
TABLE = "entry0/data_scan/scanned_variables/variables_names/name"
# A library message is cut at 180 characters (foundation/vtlo_globals.h): one
# naming a scan under a long temporary folder is.
ERR_TEXT_LEN = 180
NAME_GONE = f"read_nexus_oxn: {NAME} not found in {{scan}} (nor entry0/CALBRN/name, entry0/K12/name)"
NO_TABLE = f"no scanned variables: {TABLE} not found in {{scan}}"


def remove(path, what):
    """Takes a dataset the readers need out of a scan: the counts (every
    dataset of the detector data), the instrument's name (of whichever
    instrument group the scan has), or the table of scanned variables."""
    with h5py.File(path, "a") as f:
        if what == "counts":
            for k in list(f[DATA]):
                del f[DATA + k]
        elif what == "name":
            for g in ("instrument", "CALBRN", "K12"):
                if f"entry0/{g}/name" in f:
                    del f[f"entry0/{g}/name"]
        else:
            del f["entry0/data_scan/scanned_variables"]


def counts_gone(first, second=None):
    return f"read_nexus_oxn: {DATA}{first} not found in {{scan}}" + (f" (nor {DATA}{second})" if second else "")


OMBRIX_STOP = " => Ombrix stopped!: no scan could be read"
POLVEX_STOP = " => Polvex stopped!: no scan could be read"
SOLTREN_STOP = " => Fatal error: no scan could be read"
FRAMES_STOP = " => Error! No scan could be read"
TESSALY_STOP = "     => Tessaly stopped!: combine: no scan of the list could be read"

# program, what is removed, the line that names each scan ({scan}), the stop
# line of the run (None: the run's last line is not a stop line of its own)
CASES = [
    ("Ombrix", "counts", "    Error reading {scan}: " + counts_gone("data"), OMBRIX_STOP),
    ("Ombrix", "name", "    Error reading {scan}: " + NAME_GONE, OMBRIX_STOP),
    # read, but refused
    ("Ombrix", "table", "    Scan {scan}: no angles (" + NO_TABLE + "): skipped",
     " => Ombrix stopped!: no scan could be used: each scan read was refused or skipped"),
    ("Polvex", "counts", "    " + counts_gone("data"), POLVEX_STOP),
    ("Polvex", "name", "    " + NAME_GONE, POLVEX_STOP),
    ("Polvex", "table", "    Scan {scan}: no angles (" + NO_TABLE + "): scan skipped",
     " => Polvex stopped!: no scan could be integrated"),
    ("Soltren", "counts", "      " + counts_gone("data"), SOLTREN_STOP),
    ("Soltren", "name", "      " + NAME_GONE, SOLTREN_STOP),
    ("Soltren", "table", " => Scan {scan}: no angles (" + NO_TABLE + "): skipped",
     " => Fatal error: no scan could be searched: each scan read was refused or skipped"),
    ("Ostrel", "counts", "      " + counts_gone("data"), None),
    ("Ostrel", "name", "      " + NAME_GONE, None),
    ("Ostrel", "table", " => Ostrel: Scan {scan}: no angles (" + NO_TABLE + ")", None),
    ("Brethil", "counts", "      " + counts_gone("data"), None),
    ("Brethil", "name", "      " + NAME_GONE, None),
    # the raw counts, of the K21 detector
    ("Lumeth", "counts", "      " + counts_gone("data_raw", "raw_data"), FRAMES_STOP),
    ("Lumeth", "name", "      " + NAME_GONE, FRAMES_STOP),
    ("Lumeth", "table", "      {scan}: " + NO_TABLE, None),
    ("Corvane", "counts", "      " + counts_gone("data_raw", "raw_data"), FRAMES_STOP),
    ("Corvane", "name", "      " + NAME_GONE, FRAMES_STOP),
    ("Corvane", "table", "      {scan}: " + NO_TABLE, None),
    ("Tessaly", "counts", "        " + counts_gone("data"), TESSALY_STOP),
    ("Tessaly", "name", "        " + NAME_GONE, TESSALY_STOP),
    ("Tessaly", "table", "        Scan {scan}: no angles (" + NO_TABLE + "): skipped", TESSALY_STOP),
]


@pytest.mark.parametrize("name,what,line,stop", CASES, ids=[f"{c[0]}-{c[1]}" for c in CASES])
def test_every_scan_named_with_the_dataset_it_misses(tmp_path, example, name, what, line, stop):
    p = BY_NAME[name]
    d = example(name, tmp_path / "run")
    for scan in p.scans:
        remove(d / scan, what)
    rc, out = run(name, d, p.args)
    lines = out.splitlines()
    assert rc == 1, out[-3000:]
    for scan in p.scans:
        assert line.format(scan=scan) in lines, (scan, out[-3000:])
    if stop is not None:
        assert stop in lines, out[-3000:]


@pytest.mark.parametrize("layout,line", [
    ("oxn", " !!! read_nexus_oxn: entry0/data_scan/detector_data/data not found in data/{file} Numor {numor} Skipped !!!"),
    ("zebra", " !!! read_nexus_psi_zebra: entry1/ZEBRA/area_detector2/data not found in data/{file} Numor {numor}"
              " Skipped !!!"),
])
def test_tarvo_names_each_numor_with_the_dataset_it_misses(tmp_path, layout, line):
    from example_kit import tarvo
    d = tmp_path / "run"
    d.mkdir()
    tarvo.make(d, layout=layout)
    numors = sorted((d / "data").iterdir())
    assert numors
    for f in numors:
        with h5py.File(f, "a") as h:
            del h["entry0/data_scan/detector_data/data" if layout == "oxn" else "entry1/ZEBRA/area_detector2/data"]
    rc, out = run("Tarvo", d, ["r"])
    lines = out.splitlines()
    assert rc == 1, out[-3000:]
    for f in numors:
        assert line.format(file=f.name, numor=f.stem) in lines, (f.name, out[-3000:])
    assert NO_NUMOR_READ in lines


@pytest.mark.parametrize("what,message", [("counts", counts_gone("data")), ("name", NAME_GONE)],
                         ids=["counts", "name"])
def test_vtk_scan_load_names_the_dataset(tmp_path, what, message):
    # In an interpreter of its own (the module is not imported here), which
    # the sanitizer pass starts with the ASan runtime the instrumented module
    # needs.
    nx, nz = 4, 3
    inst = dict(name="d19", bl_frame="z-up", pixel_origin="bottomleft", ipsd=2, wave=1.0, dist=100.0, nx=nx, nz=nz,
                dx=1.5, dz=2.0, ga_d=0.0, nu_d=0.0, x_off=0.0, y_off=0.0, z_off=0.0, ome_off=0.0, chi_off=0.0,
                phi_off=0.0)
    p = tmp_path / "s1.nxs"
    nf.write_oxn(p, counts_shape=(2, nx, nz))
    remove(p, what)
    snippet = ("import json, sys\nimport py_vtlo_vtk as v\n"
               f"v.scan_instrm({inst!r})\n"
               f"code, text, *_ = v.scan_load({str(p)!r})\n"
               "print(json.dumps([code, text]))\n")
    res = subprocess.run(["/usr/bin/python3", "-c", snippet], capture_output=True, text=True, env=module_env(),
                         timeout=300)
    assert res.returncode == 0, res.stderr
    assert json.loads(res.stdout.splitlines()[-1]) == [1, message.format(scan=p)[:ERR_TEXT_LEN]]
