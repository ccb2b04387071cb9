"""The synthetic scan generator of the Ombrix end-to-end tests (tests/ombrix/synth):
its scans read back through the suite's own NeXus reader, its forward model
checked against the laws it is written from and against gemmi."""
import json
import pathlib
import sys

import gemmi
import h5py
import numpy as np
import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import crystal, dataset, model, placement  # noqa: E402


def unhex(s):
    return bytes.fromhex(s).decode("latin-1")


def read_scan(tool, path, counts_out):
    out = tool("nexus_tool", input_text=f"READ_NEXUS\t{path}\t-\t-\t{counts_out}\n")
    rec = json.loads(out.splitlines()[0])
    for k in ("data_ordering", "geometry", "instrument_name", "scan_type", "filcod", "ERR_NEXUS_MESS"):
        rec[k] = unhex(rec[k])
    return rec


def angle_rows(rec):
    a = rec["angles"]
    return np.array(a["values"], dtype=float).reshape(a["shape"][::-1])  # [frame][row]


@pytest.fixture(scope="module")
def small():
    spec = dataset.Spec(seed=11, nscans=2, nframes=60, min_blocks=2)
    return dataset.build(spec)


@pytest.mark.parametrize("variant", [
    {},
    {"omega_offset": 1.25, "decreasing": True, "mirrored": True, "instrument_name": "K21"},
])
def test_scan_read_by_the_suite(tool, tmp_path, small, variant):
    truth = dataset.write(small, tmp_path, **variant)
    for n, sc in enumerate(truth["scans"]):
        path = tmp_path / sc["file"]
        rec = read_scan(tool, path, tmp_path / "counts.bin")
        assert not rec["err_nexus"], rec["ERR_NEXUS_MESS"]
        assert (rec["nz"], rec["nx"], rec["nframes"]) == (sc["nz"], sc["nx"], sc["nframes"])
        assert rec["npixels"] == sc["nz"] * sc["nx"]
        assert rec["instrument_name"] == variant.get("instrument_name", "SYNTH").lower()
        assert rec["geometry"] == "NB" and rec["scan_type"] == "omega" and rec["manip"] == 2
        assert rec["nmotors"] == 1 and rec["wave"] == pytest.approx(small.det.wave)
        frames = np.arange(sc["nframes"])
        omega = sc["file_start"] + frames * sc["step"]
        rows = angle_rows(rec)
        assert np.allclose(rows[:, 2], omega, atol=2e-5)            # omega
        assert np.allclose(rows[:, 3], sc["gamma_d"], atol=2e-5)    # gamma, fixed in the table
        assert np.all(rows[:, 6] == 0) and np.all(rows[:, 1] == 0) and np.all(rows[:, 0] == 0)
        assert rec["is_omega"] and rec["is_gamma"] and rec["is_nu"] and rec["is_chi"] and rec["is_phi"]
        assert rec["scan_start"] == pytest.approx(sc["file_start"], abs=2e-5)
        assert rec["scan_step"] == pytest.approx(sc["step"], rel=1e-5)
        assert rec["monitor"]["values"] == [sc["monitor"]] * sc["nframes"]
        assert rec["timef"]["values"] == [sc["time"]] * sc["nframes"]
        with h5py.File(path) as f:
            stored = f["entry0/data_scan/detector_data/data"]
            assert stored.dtype == np.int32 and stored.compression == "gzip"
            assert stored.chunks == (1, sc["nx"], sc["nz"])
            ref = stored[()]
        got = np.fromfile(tmp_path / "counts.bin", dtype=np.int32).reshape(ref.shape)
        assert np.array_equal(got, ref)
        assert rec["total_counts"]["values"] == pytest.approx(ref.reshape(len(ref), -1).sum(axis=1))
        # the blocks the truth places are where the counts hold them
        physical = ref[::-1] if variant.get("decreasing") else ref
        if variant.get("mirrored"):
            physical = physical[:, ::-1, :]
        st = small.scans[n]
        for c, kind, a in zip(model.cell_of(placement.positions(st.pred)), st.kinds, st.amps):
            if kind != "empty":
                z, x, f = c
                block = physical[f - 2:f + 1, x - 3:x + 2, z - 3:z + 2]
                assert np.all(block == 3 + a) and physical[f - 1, x + 2, z - 1] == 3


def test_forward_model_laws():
    rng = np.random.default_rng(5)
    cell = (5.7, 7.3, 9.1, 84.0, 97.0, 101.0)
    bmat = model.b_matrix(cell)
    uc = gemmi.UnitCell(*cell)
    h = rng.integers(-4, 5, size=(40, 3)).astype(float)
    h = h[np.any(h != 0, axis=1)]
    assert np.allclose(1 / np.linalg.norm(h @ bmat.T, axis=1), [uc.calculate_d(list(map(int, v))) for v in h])
    assert np.allclose(model.cell_from_ub(model.random_rotation(rng) @ bmat), cell)
    ub = model.random_rotation(rng) @ bmat
    z1 = h @ ub.T
    wave = 1.1
    om, ok = model.omega_root(z1, wave)
    z4 = model.lab_vector(z1[ok], om[ok])
    gam, nu = model.gamma_nu(z4, wave)
    assert np.all(gam > 0)
    # Bragg: |z4| = 2 sin(theta)/lambda with cos(2 theta) = cos(gamma) cos(nu)
    tth = np.degrees(np.arccos(np.cos(np.radians(gam)) * np.cos(np.radians(nu))))
    assert np.allclose(np.linalg.norm(z4, axis=1), 2 * np.sin(np.radians(tth / 2)) / wave)
    assert np.allclose(model.z4_from_ganu(wave, gam, nu), z4)
    # the detector conversion and its inverse; the detector centre sits at N/2
    det = model.Detector(dist=250.0, gap_x=0.8, gap_z=1.2)
    scan = model.Scan(start=0.0, step=0.1, nframes=10, gamma_d=40.0)
    g = rng.uniform(25, 55, 50)
    n = rng.uniform(-10, 10, 50)
    px, pz = model.pixels(*model.detector_mm(g, n, scan, det), det)
    g2, n2 = model.angles_from_pixels(px, pz, scan, det)
    assert np.allclose(g2, g) and np.allclose(n2, n)
    assert model.pixels(*model.detector_mm(np.array([40.0]), np.array([0.0]), scan, det), det) == (128.0, 64.0)


def test_listed_reflections_absences_and_order():
    ph = crystal.Phase(cell=(6.0, 8.0, 10.0, 90, 90, 90), ubs=[np.eye(3)])
    h, s = crystal.listed_reflections(ph, (0.0, 0.3))
    g = gemmi.SpaceGroup("P 21 21 21").operations()
    assert not any(g.is_systematically_absent(list(map(int, v))) for v in h)
    allh = [(a, b, c) for a in range(-4, 5) for b in range(-5, 6) for c in range(-7, 8)
            if (a, b, c) != (0, 0, 0) and gemmi.UnitCell(6, 8, 10, 90, 90, 90).calculate_d([a, b, c]) >= 1 / 0.6
            and not g.is_systematically_absent([a, b, c])]
    assert sorted(map(tuple, h.astype(int))) == sorted(allh)
    assert [tuple(v) for v in h.astype(int)] == sorted(map(tuple, h.astype(int)))   # h outermost
    assert np.all(s <= 0.3)
