"""TarvoLegacy's loading of raw numors of the older instruments, written in
their block format by tests/tarvo/synth/legacy_numors.py and read through
the older library: the counts in both pixel orders (the measuring periods
702 to 990 against the others) weighted by the detector efficiencies of
"alphas.dat", against numpy; K21 numors through the dispatch; no pixel-order
step (INX and INZ have no effect)."""
import pathlib
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tarvo" / "synth"))
import legacy_numors as gen  # noqa: E402


def load(tool, folder, numor, **settings):
    args = ["load", f"data_dir={folder}/"] + [f"{k}={v}" for k, v in settings.items()]
    out = tool("tarvo_legacy_tool", *args, numor)
    rec = {"console": [l for l in out.splitlines() if l.startswith(" => ")]}
    for line in out.splitlines():
        if line.startswith(" => "):
            continue
        name, _, rest = line.partition(" ")
        rec[name] = rest if name in ("mess", "path") else np.array([float(x) for x in rest.split()])
    rec["err"] = int(rec["err"][0])
    return rec


def write_numor(path, code, numor, counts, order):
    """counts [frame][x][z]: a K5 or K21 numor with the row (z) or the column
    (x) fastest."""
    nf, nx, nz = counts.shape
    reals = gen.header_reals((1.0, 2.0, 3.0), 5.0, 10.0, 12.0, 40.0, np.eye(3) * 0.2, 1.2, 11.0, 0.1, nf)
    frames = [([1000.0, 900.0 + f, int(counts[f].sum()), 1000.0 * (11.0 + 0.1 * f), 40000.0],
               gen.frame_pixels(counts[f], order)) for f in range(nf)]
    path.write_text(gen.numor_text(code, numor, (reals, (nf, nx * nz, 2)), frames))


def test_pixel_orders_and_efficiencies(tool, tmp_path):
    nf, nx, nz = 4, 7, 5   # 5 rows (z), 7 columns (x)
    rng = np.random.default_rng(11)
    counts = rng.integers(0, 60, size=(nf, nx, nz))
    text = [f"{v:.6f}" for v in rng.uniform(0.5, 1.5, size=nz * nx)]
    eff = np.array([np.float32(t) for t in text], dtype=np.float32)
    # alphas.dat lists the efficiencies with the row fastest.
    (tmp_path / "alphas.dat").write_text("\n".join(text) + "\n")
    e = eff.reshape(nx, nz).T.astype(np.float32)  # [row][column]
    # In 4-byte reals, as the program weights them (printed to 9 digits).
    want = counts.transpose(0, 2, 1).astype(np.float32) * e[None, :, :]
    for order, year_cycle in (("rows", 171), ("columns", 985), ("columns", 702), ("rows", 991)):
        write_numor(tmp_path / "000042", "K5", 42, counts, order)
        rec = load(tool, tmp_path, 42, rows=nz, cols=nx, instrument="k5", year_cycle=year_cycle,
                   alphas=tmp_path / "alphas.dat", invert_x=-1, invert_z=-1)
        assert rec["err"] == 0, rec["mess"]
        got = rec["frame_counts"].reshape(nf, nz, nx).astype(np.float32)
        assert np.array_equal(got, want), (order, year_cycle)
        assert "oriented_counts" not in rec
        assert np.allclose(rec["omega"], 11.0 + 0.1 * np.arange(nf), atol=1e-5)
        assert np.array_equal(rec["monitor"], 900.0 + np.arange(nf))
    # The other order read as this one: the frames differ.
    write_numor(tmp_path / "000042", "K5", 42, counts, "rows")
    rec = load(tool, tmp_path, 42, rows=nz, cols=nx, instrument="k5", year_cycle=985,
               alphas=tmp_path / "alphas.dat")
    assert not np.array_equal(rec["frame_counts"].reshape(nf, nz, nx).astype(np.float32), want)


def test_k21_numor_frames(tool, tmp_path):
    nf, nx, nz = 3, 4, 6
    counts = np.random.default_rng(5).integers(0, 99, size=(nf, nx, nz))
    write_numor(tmp_path / "000077", "K21", 77, counts, "rows")
    rec = load(tool, tmp_path, 77, rows=nz, cols=nx, instrument="k21")
    assert rec["err"] == 0, rec["mess"]
    assert rec["console"] == [" => Reading ASCII files"]
    assert np.array_equal(rec["frame_counts"].reshape(nf, nz, nx), counts.transpose(0, 2, 1).astype(np.float64))
    assert np.array_equal(rec["tmc3"], counts.sum(axis=(1, 2)).astype(np.float64))


def test_read_failure_message(tool, tmp_path):
    (tmp_path / "000008").write_text("RRRRRRRRRRRRRRRRRRRR\n   x\n")
    rec = load(tool, tmp_path, 8, rows=2, cols=2, instrument="k5")
    assert rec["err"] == 1
    assert rec["mess"].startswith(" !!! ") and rec["mess"].endswith(" Numor 000008 Skipped !!!"), rec["mess"]
    rec = load(tool, tmp_path, 9, rows=2, cols=2, instrument="k5")
    # the reader's message is cut at its 150 characters where the path is long
    problem = f" Problems trying to read the Numor for K5 Instrument in file {tmp_path}/000009"[:150].rstrip()
    assert rec["mess"] == f" !!! {problem} Numor 000009 Skipped !!!"


def test_counts_row_of_each_instrument(tool, tmp_path):
    """The row of time, monitor and total counts of every frame, and the
    counts, of a K5, a K12 and a K18 numor: time and angles are written in
    thousandths and read back in units, monitor and counts as written (a
    count row scaled like the time went unseen while only the K21 reader's
    row was checked)."""
    nf, nx, nz = 3, 4, 5
    counts = np.random.default_rng(3).integers(0, 9000, size=(nf, nx, nz))
    times = [1250.0, 2500.0, 750.0]
    monitors = [98765.0, 1000.0, 54321.0]
    totals = [int(c.sum()) for c in counts]
    assert len(set(totals)) == nf and min(totals) > 10000
    for code in ("K5", "K12", "K18"):
        reals = gen.header_reals((1.0, 2.0, 3.0), 5.0, 10.0, 12.0, 40.0, np.eye(3) * 0.2, 1.2, 11.0, 0.1, nf)
        frames = [([times[f], monitors[f], totals[f], 1000.0 * (11.0 + 0.1 * f), 40000.0],
                   gen.frame_pixels(counts[f], "rows")) for f in range(nf)]
        (tmp_path / "000031").write_text(gen.numor_text(code, 31, (reals, (nf, nx * nz, 2)), frames))
        rec = load(tool, tmp_path, 31, rows=nz, cols=nx, instrument=code.lower())
        assert rec["err"] == 0, (code, rec["mess"])
        assert np.array_equal(rec["tmc1"].astype(np.float32), np.float32(times) * np.float32(0.001)), code
        assert np.array_equal(rec["tmc2"], monitors), code
        assert np.array_equal(rec["tmc3"], totals), code
        assert np.allclose(rec["tmc4"], 11.0 + 0.1 * np.arange(nf), atol=1e-5), code
        assert np.array_equal(rec["frame_counts"].reshape(nf, nz, nx), counts.transpose(0, 2, 1).astype(np.float64))
