"""Writers of the text inputs of a run: instrument file, crystal file, job
file and user reflection list."""
import numpy as np

from .crystal import GENERATORS

MOTORS = ("gamma", "nu", "omega", "chi", "phi")


def instrument_text(det, *, name="SYNTH", data_ordering="bottom-left col-major",
                    omega_offset=0.0, limits=(-180.0, 180.0), ipsd=2, det_off=(0.0, 0.0, 0.0),
                    frame="z-up", motors=MOTORS, offsets=None):
    """A flat detector (ipsd 2, or the given kind), laboratory frame z-up (or
    the given one), detector offsets det_off (zero by default), five angular
    motors gamma, nu, omega, chi, phi (or the given names) with wide limits;
    offsets maps motor names to their angular offsets."""
    lines = [
        "! Synthetic flat-detector diffractometer",
        f"INFO Synthetic instrument {name}",
        f"NAME {name}",
        f"DET_TYPE {'flat' if ipsd == 2 else 'curved'} ipsd {ipsd}",
    ]
    if data_ordering is not None:
        lines.append(f"DATA_ORDERING {data_ordering}")
    lines += [
        f"BLFR {frame}",
        "DIST_UNITS mm",
        "ANGL_UNITS deg",
        f"DIST_DET {det.dist:.4f}",
        f"WAVE {det.wave:.6f}",
        f"DIM_XZP {det.nx * det.gap_x:.4f} {det.nz * det.gap_z:.4f} {det.nx} {det.nz}",
        f"GAPS_CA_AN {det.gap_x:.6f} {det.gap_z:.6f}",
        "DET_OFF " + " ".join(f"{v:.6f}" for v in det_off),
        f"NUM_ANG {len(motors)}",
        "ANG_LIMITS",
    ]
    for m in motors:
        off = omega_offset if m == "omega" else 0.0
        if offsets and m in offsets:
            off = offsets[m]
        lines.append(f"  {m:<8s} {limits[0]:9.3f} {limits[1]:9.3f} {off:9.4f}  1.0")
    return "\n".join(lines) + "\n"


def crystal_text(phases):
    """phase ... end_phase blocks: one ubmat per domain, the generator line,
    the propagation vectors and coefficient sets."""
    out = ["! Synthetic crystal"]
    for n, ph in enumerate(phases, start=1):
        out.append(f"phase {n}")
        for ub in ph.ubs:
            out.append("  ubmat")
            out += ["   " + " ".join(f"{v: .9f}" for v in row) for row in ub]
        out.append(f"  generator GEN {GENERATORS[ph.group]}")
        for k in ph.kvecs:
            out.append("  kvec " + " ".join(f"{v:.6f}" for v in k))
        for c in ph.qcoeffs:
            out.append("  qcoeff " + " ".join(str(int(v)) for v in c))
        out.append("end_phase")
    return "\n".join(out) + "\n"


def job_text(scans, *, instrument="synth.instr", crystal="synth.cry", srang=(0.0, 0.3),
             integrate=True, library=None, nolib=False, weak_box=None, user_hkl=False,
             monitor=100000.0, extra=()):
    lines = [f"instrument_file {instrument}", f"crystal_file {crystal}"]
    if integrate:
        lines.append("integrate")
    lines += ["method box", f"srang {srang[0]:.4f} {srang[1]:.4f}", "strong 5.0 20 2.0",
              f"monitor {monitor:.1f}", "overlap 3.0"]
    if library:
        lines.append(f"library {library}")
    if nolib:
        lines.append("nolib")
    if weak_box:
        lines.append("weak_box " + " ".join(str(v) for v in weak_box))
    if user_hkl:
        lines.append("user_hkl")
    lines += list(extra)
    lines.append(f"scans {len(scans)}")
    lines += list(scans)
    return "\n".join(lines) + "\n"


def user_hkl_text(rows):
    """rows: (h, k, l, domain, phase, z, x, frame, gamma, nu, scan), positions
    one-based; the file counts them from 0."""
    out = []
    for h, k, l, dom, ph, z, x, f, g, nu, scan in rows:
        out.append(f"{h:10.6f} {k:10.6f} {l:10.6f} {dom:3d} {ph:3d} {z - 1:12.6f} {x - 1:12.6f} "
                   f"{f - 1:12.6f} {g:12.6f} {nu:12.6f} {scan}")
    return "\n".join(out) + "\n"


def float32(a):
    """The value a 4-byte reader gets back from the text we write (9 decimals)."""
    return np.asarray(a, dtype=np.float32).astype(float)
