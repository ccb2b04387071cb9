"""The single-precision degree functions of the older maths module against a
float32 reference computed with numpy: the arc functions take the float32
library function and scale it in double, the direct functions widen the angle
and take the double-precision function. The reference's float32 library
function is the C library's own (acosf, asinf, atanf, atan2f through ctypes):
it is not correctly rounded and picks its code by the processor, as numpy's
float32 loops do (AVX-512 or not), so that no other reference rounds its last
bit alike on every machine."""
import ctypes
import ctypes.util

import numpy as np

_LIBM = ctypes.CDLL(ctypes.util.find_library("m"))


def _libm_float(name, nargs):
    fn = getattr(_LIBM, name)
    fn.restype = ctypes.c_float
    fn.argtypes = [ctypes.c_float] * nargs
    return np.vectorize(lambda *a: float(fn(*a)), otypes=[np.float64])


def reference(name, x, y):
    d = 57.29577951308232
    r = 0.017453292519943295
    x32 = x.astype(np.float32)
    y32 = y.astype(np.float32)
    if name == "acosd_sp":
        return np.float32(_libm_float("acosf", 1)(x32) * d)
    if name == "asind_sp":
        return np.float32(_libm_float("asinf", 1)(x32) * d)
    if name == "atand_sp":
        return np.float32(_libm_float("atanf", 1)(x32) * d)
    if name == "atan2d_sp":  # the first value is the ordinate
        return np.float32(_libm_float("atan2f", 2)(x32, y32) * d)
    f = {"cosd_sp": np.cos, "sind_sp": np.sin, "tand_sp": np.tan}[name]
    return np.float32(f(x32.astype(np.float64) * r))


def test_single_precision_members_match_float32_reference(tool):
    rng = np.random.default_rng(46)
    cases = []
    for name in ("acosd_sp", "asind_sp"):
        x = np.concatenate([np.linspace(-1, 1, 401), rng.uniform(-1, 1, 400)])
        cases.append((name, x, np.zeros_like(x)))
    x = np.concatenate([np.linspace(-50, 50, 401), rng.normal(0, 5, 400)])
    cases.append(("atand_sp", x, np.zeros_like(x)))
    x = rng.uniform(-10, 10, 800)
    cases.append(("atan2d_sp", x, rng.uniform(-10, 10, 800)))
    for name in ("cosd_sp", "sind_sp", "tand_sp"):
        x = np.concatenate([np.linspace(-720, 720, 577), rng.uniform(-400, 400, 400)])
        cases.append((name, x, np.zeros_like(x)))
    lines = []
    for name, x, y in cases:
        # the tool reads x and y as given and rounds them to float32 itself
        xs = x.astype(np.float32)
        ys = y.astype(np.float32)
        lines += [f"{name} {a!r} {b!r}" for a, b in zip(xs.astype(float), ys.astype(float))]
    out = tool("legacy_trig_tool", input_text="\n".join(lines) + "\n").split()
    got = np.array([np.float32(v) for v in out], dtype=np.float32)
    want = np.concatenate([reference(n, x.astype(np.float32).astype(np.float64),
                                     y.astype(np.float32).astype(np.float64))
                           for n, x, y in cases]).astype(np.float32)
    assert got.shape == want.shape
    # the arc functions scale the very library value the reference takes, so
    # they agree to the bit; the direct ones within a unit in the last place
    # (numpy's double cos, sin and tan against the C library's)
    arc = np.concatenate([np.full(len(x), n.startswith("a")) for n, x, _ in cases])
    ulp = np.where(arc, 0.0, np.spacing(np.abs(want)).astype(np.float64))
    diff = np.abs(got.astype(np.float64) - want.astype(np.float64))
    bad = np.nonzero(diff > ulp)[0]
    assert bad.size == 0, [(lines[i], got[i], want[i]) for i in bad[:5]]
