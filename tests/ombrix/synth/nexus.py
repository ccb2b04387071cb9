"""Writer of one scan in the institute's NeXus layout (root group entry0).

Only what a scan reader needs: the instrument group with its name, the
single-crystal settings (mode, reflection, orientation matrix), the detector's
data ordering and the fixed positions of the motors that are not logged, the
run's header values, the counts as 32-bit integers of extents
[frames][x][z] (z fastest), deflate-compressed one frame per chunk, and the
table of scanned variables (names, scanned flags, data[variable][frame]).
"""
import concurrent.futures
import zlib

import h5py
import numpy as np


def fixed_text(text, size=None):
    """A fixed-length, NUL-padded text dataset value."""
    b = text.encode("ascii")
    return np.array(b, dtype=f"S{size or max(1, len(b))}")


def write_scan(path, counts, *, omega, gamma, nu, monitor, time, chi=0.0, phi=0.0,
               instrument="SYNTH", data_ordering="bottom-left col-major", mode=0,
               wave=1.0, numor=1, hkl=(0.0, 0.0, 0.0), ub=None, compression=6, frames=None):
    """Writes one scan.

    counts: int32 array [frames][x][z], or, with frames given, the shape
    (nframes, nx, nz) of a scan too large to hold whole: frames(f) then returns
    frame f (counted from 0) as an int32 array [x][z]. omega, gamma, nu,
    monitor, time: one value per frame (or one value for all frames); chi, phi:
    the fixed motor positions, stored under the instrument group since they are
    not logged. data_ordering: the detector's text, or None for a scan without
    a data_ordering dataset.
    """
    if frames is None:
        counts = np.ascontiguousarray(counts, dtype=np.int32)
        nframes, nx, nz = counts.shape
    else:
        nframes, nx, nz = counts

    def per_frame(v):
        a = np.asarray(v, dtype=np.float32)
        return np.full(nframes, a, dtype=np.float32) if a.ndim == 0 else a

    with h5py.File(path, "w") as f:
        e = f.create_group("entry0")
        e["run_number"] = np.int32(numor)
        e["wavelength"] = np.float32(wave)
        e["end_time"] = fixed_text("19-Dec-2026 06:00:00")
        e["experiment_identifier"] = fixed_text("synthetic")
        e["user/name"] = fixed_text("synth")
        e["sample/temperature"] = np.float32(295.0)
        ins = e.create_group("instrument")
        ins["name"] = fixed_text(instrument)
        ins["SingleCrystalSettings/mode"] = np.int32(mode)
        ins["SingleCrystalSettings/actual_reflection"] = np.asarray(hkl, dtype=np.float32)
        if ub is not None:
            ins["SingleCrystalSettings/orientation_matrix"] = np.asarray(ub, dtype=np.float32)
        if data_ordering is not None:
            ins["Detector/data_ordering"] = fixed_text(data_ordering, 30)
        ins["chi/value"] = np.float32(chi)
        ins["phi/value"] = np.float32(phi)
        d = e.create_group("data_scan")
        data = d.create_dataset("detector_data/data", shape=(nframes, nx, nz), dtype=np.int32,
                                chunks=(1, nx, nz), compression="gzip", compression_opts=compression)
        totals = np.zeros(nframes, dtype=np.float32)
        if frames is None:
            # A scan held whole: its frames are deflated side by side (zlib
            # lets other threads run while it compresses) and stored as the
            # chunks the deflate filter would have made, byte for byte.
            with concurrent.futures.ThreadPoolExecutor() as pool:
                deflated = pool.map(lambda img: zlib.compress(img.tobytes(), compression), counts)
                for i, chunk in enumerate(deflated):
                    data.id.write_direct_chunk((i, 0, 0), chunk)
            totals[:] = counts.reshape(nframes, -1).sum(axis=1, dtype=np.int64)
        else:
            for i in range(nframes):
                img = np.asarray(frames(i), dtype=np.int32)
                data[i] = img
                totals[i] = float(img.sum(dtype=np.int64))
        columns = [("omega", per_frame(omega)), ("gamma", per_frame(gamma)), ("nu", per_frame(nu)),
                   ("monitor1", per_frame(monitor)), ("acquisitionspy", per_frame(time)),
                   ("detector", totals)]
        sv = d.create_group("scanned_variables")
        names = np.array([c[0] for c in columns], dtype=object)
        sv.create_dataset("variables_names/name", data=names, dtype=h5py.string_dtype())
        sv["variables_names/scanned"] = np.array([1, 0, 0, 0, 0, 0], dtype=np.int32)
        sv["data"] = np.array([c[1] for c in columns], dtype=np.float32)
