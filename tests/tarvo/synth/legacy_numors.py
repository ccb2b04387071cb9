"""Synthetic raw numors of the older instruments (K5, K21) in their block
format, for the runs of TarvoLegacy with known truth.

The draws (UBs, reflections, peaks) are those of the Tarvo generator
(tests/ombrix/synth/tarvo.py) and its forward model; this module only
writes them, from the format and without any routine of the suite:

- a block opens with a marker line, its letter 80 times, then a count line
  of 8-column integers (values, text lines; R: numor, text lines, 0);
- the header: R, A (80 characters: the instrument in 1-4, then a date), A
  (title in 1-60, scan type in 73-80), I (31 integers: 4 the scanned angle,
  5 the angles per frame, 7 the frames, 9 the geometry, 24 the pixels) and F
  (50 reals: indices 1-3, angles 4-8, UB by rows 9-17, wavelength 18, scan
  start, step and width 36-38, coupling 43, temperatures 46-50);
- per frame an S block (frame, frames), an F block (time and angles in
  thousandths, monitor, total counts) and an I block of the pixels;
- F values 5 to a line in 16 columns with 8 decimals, I values 10 to a line
  in 8 columns.

Pixels are written with the row fastest, or, for the layout of the
measuring periods 702 to 990 ("columns"), the column fastest.
"""
import json
import pathlib
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import tarvo as gen  # noqa: E402

Setup = gen.Setup


def _marker(letter):
    return letter * 80


def _ints(values):
    v = [int(x) for x in values]
    full = len(v) // 10 * 10
    lines = [("%8d" * 10) % tuple(v[i:i + 10]) for i in range(0, full, 10)]
    if full < len(v):
        lines.append(("%8d" * (len(v) - full)) % tuple(v[full:]))
    return lines


def _reals(values):
    return ["".join(f"{float(v):16.8f}" for v in values[i:i + 5]) for i in range(0, len(values), 5)]


def block(letter, values=None, count_line=None):
    """The lines of one block: an F block of reals, an I block of integers,
    or a block of its count line alone."""
    lines = [_marker(letter)]
    if count_line is not None:
        lines.append("".join(f"{v:8d}" for v in count_line))
        return lines
    lines.append(f"{len(values):8d}{0:8d}")
    lines += _reals(values) if letter == "F" else _ints(values)
    return lines


def text_block(text):
    return [_marker("A"), f"{80:8d}{0:8d}", f"{text:<80.80}"]


def numor_text(code, numor, header, frames, scan="omega"):
    """A numor file: code "K5" or "K21"; header the 50 reals and the integer
    sizes (nframes, npixels, nangles); frames a list of (reals, pixels)."""
    reals, (nframes, npixels, nangles) = header
    ints = [0] * 31
    ints[0] = numor
    ints[1] = 2          # area detector
    ints[3] = 2          # omega scan
    ints[4] = nangles
    ints[6] = nframes
    ints[8] = 1          # four-circle geometry
    ints[23] = npixels
    lines = block("R", count_line=(numor, 0, 0))
    lines += text_block(f"{code:<4}tarvosynth19-Dec-26 12:00:00")
    lines += text_block(f"{'synthetic omega scan':<72}{scan:<8}")
    lines += block("I", ints)
    lines += block("F", reals)
    for j, (fvals, pixels) in enumerate(frames, start=1):
        lines += block("S", count_line=(j, nframes, 0, 0, 0, 0))
        lines += block("F", fvals)
        lines += block("I", pixels)
    return "\n".join(lines) + "\n"


def header_reals(h, phi, chi, omega_mid, gamma, ub, wave, omega0, step, nframes, coupling=0.0):
    f = [0.0] * 50
    f[0:3] = h
    f[3:8] = [phi, chi, omega_mid, gamma, 0.0]
    f[8:17] = [float(v) for v in np.asarray(ub).ravel()]
    f[17] = wave
    f[35:38] = [omega0, step, step * nframes]
    f[42] = coupling
    f[45:50] = [290.0, 290.0, 295.0, 0.0, 0.0]
    return f


def frame_pixels(frame, order):
    """frame: counts [x][z] (columns, rows); the pixels in file order."""
    frame = np.asarray(frame)
    return (frame.T if order == "columns" else frame).ravel()


def write_job(job, step, code="K5", order="rows", time_ms=1000.0):
    layout, name, counts, omegas, gam, nu, chi, phi, numor, h, ub, monitor, wave = job
    nf, nx, nz = counts.shape
    reals = header_reals(h, phi, chi, float(omegas[nf // 2]), gam, ub, wave, float(omegas[0]), step, nf)
    frames = [([time_ms, monitor, int(counts[i].sum()), 1000.0 * omegas[i], 1000.0 * gam],
               frame_pixels(counts[i], order)) for i in range(nf)]
    pathlib.Path(name).write_text(numor_text(code, numor, (reals, (nf, nx * nz, 2)), frames))


def write_run(folder, *, code="K5", order="rows", k21_numor=None, **kw):
    """Numors of the Tarvo generator's draws in the block format, truth.json
    and a uniform alphas.dat; k21_numor: that numor is written as a K21
    numor instead (the others as code)."""
    def writer(job, step):
        c = "K21" if job[8] == k21_numor else code
        write_job(job, step, code=c, order=order)
    truth = gen.write_run(folder, layout="blocks", writer=writer, **kw)
    truth["code"] = code
    truth["order"] = order
    with open(f"{folder}/truth.json", "w") as f:
        json.dump(truth, f, indent=1)
    return truth


def write_alphas(path, s=Setup, value=1.0):
    """The detector efficiencies, rows fastest, list-directed: one value
    for every pixel, or an array of them [row][column]."""
    vals = np.broadcast_to(np.asarray(value, float), (s.rows, s.cols)).ravel(order="F")
    path.write_text("\n".join(" ".join(f"{v:.4f}" for v in vals[i:i + 8]) for i in range(0, len(vals), 8)) + "\n")


def keyword_config(data, first, last, *, instrument="k5", add=1, ref=-1, ub=None, sig=2.0, s=Setup, extra="",
                   intervals=None, dif=2.0, ell=150, vol=None, pri=3):
    """A keyword configuration; intervals: the NUM lines (first, last); ell
    and vol: the integration volume and its factor (vol None: no VOL line);
    pri: the print level of the listing."""
    lines = ["TARVO", f"INS {instrument}", f"DAT {data}", f"NPI {s.rows} {s.cols} {s.p1} {s.p2}", f"DET {s.dist}",
             f"IJK 5 {s.rows - 4} 9 {s.cols - 8} 1 {s.nframes}", f"ADD {add}", f"REF {ref}", f"SIG {sig}",
             f"ELL {ell}", f"PRI {pri}", "CAR 0", f"DIF {dif}"] + ([f"VOL {vol}"] if vol is not None else [])
    if ub is not None:
        lines.append("UB_")
        lines += [" ".join(f"{v:.8f}" for v in row) for row in ub]
    lines += extra.splitlines()
    lines += ["NUM"] + [f"{a} {b}" for a, b in (intervals or [(first, last)])]
    return "\n".join(lines) + "\n"


def fixed_config(data, first, last, *, instrument="k5", add=1, ref=-1, ub=None, sig=2.0, s=Setup,
                 year_cycle=None):
    """The same run in the fixed order: data lines 1 to 4, the detector line,
    the UB block, the instrument line (with the data folder, and a year and
    cycle when given), the interval."""
    lines = [f"!NPIX {s.rows} {s.cols} {s.p1} {s.p2}", "0.2 1000 0.0 0 0", f"150 4 {sig} 0.8 2.0",
             f"{add} {ref} 3 0", f"5 {s.rows - 4} 9 {s.cols - 8} 1 {s.nframes}", f"{s.dist} 0.0 0.0"]
    if ub is not None:
        lines += [" ".join(f"{v:.8f}" for v in row) for row in ub]
    lines.append(f"{instrument} {data}/" + (f" {year_cycle}" if year_cycle is not None else ""))
    lines.append(f"{first} {last}")
    return "\n".join(lines) + "\n"
