// The dict forms of the records as Python source: for each kind the keys in
// the order they are written, with each value's kind, and helpers that make a
// dict of random values of that form and compare two dicts value by value.
#pragma once

namespace vtlo_test {

// Supplies the Python side of the record tests: Records_Py::SetUp runs this source anew for each
// test. make walks a field list and value turns each kind code into data: "s4" is text padded to 4
// characters, "f6x8" a 6 by 8 float32 array, "i**" an int32 array with two axes of random length 1
// to 4, "L" a list of 0 to 3 strings. The fixed seed starts the random sequence over at each run.
// same compares key order too, so reordering a list changes what passes. Scalar floats go through
// float32 so that single-precision storage loses nothing.
inline const char* records_schema_py = R"PY(
import numpy as np
ATM = [("active", "b"), ("atminfo", "s40"), ("charge", "i"), ("chemsymb", "s2"), ("ind_ff", "i3"),
       ("lab", "s20"), ("magnetic", "b"), ("mom", "f"), ("moment", "f3"), ("mult", "i"), ("occ", "f"),
       ("sfacsymb", "s4"), ("thtype", "s3"), ("u", "f6"), ("utype", "s4"), ("u_iso", "f"), ("varf", "f5"),
       ("wyck", "s5"), ("x", "f3"), ("z", "i")]
STD = [("moment_std", "f3"), ("occ_std", "f"), ("u_iso_std", "f"), ("u_std", "f6"), ("x_std", "f3")]
MODSTD = [("bcs", "f2x8"), ("bcs_std", "f2x8"), ("dcs", "f6x8"), ("dcs_std", "f6x8"), ("mcs", "f6x8"),
          ("mcs_std", "f6x8"), ("n_bc", "i"), ("n_dc", "i"), ("n_mc", "i"), ("n_oc", "i"), ("n_uc", "i"),
          ("moms", "f*"), ("ocs", "f2x8"), ("ocs_std", "f2x8"), ("pbc_q", "i8"), ("pdc_q", "i8"), ("pmc_q", "i8"),
          ("poc_q", "i8"), ("puc_q", "i8"), ("ucs", "f12x8"), ("ucs_std", "f12x8"), ("us", "f**"), ("xs", "f*")]
MODREF = [("l_bcs", "i2x8"), ("l_dcs", "i6x8"), ("l_mcs", "i6x8"), ("l_occ", "i"), ("l_ocs", "i2x8"),
          ("l_u", "i6"), ("l_ucs", "i12x8"), ("l_u_iso", "i"), ("l_x", "i3"), ("m_bcs", "f2x8"), ("m_dcs", "f6x8"),
          ("m_mcs", "f6x8"), ("m_occ", "f"), ("m_ocs", "f2x8"), ("m_u_iso", "f"), ("m_u", "f6"), ("m_ucs", "f12x8"),
          ("m_x", "f3")]
ATMREF = [("l_moment", "i3"), ("l_u", "i6"), ("l_occ", "i"), ("l_u_iso", "i"), ("l_x", "i3"), ("m_moment", "f3"),
          ("m_occ", "f"), ("m_u", "f6"), ("m_u_iso", "f"), ("m_x", "f3")]
KINDS = {"atm_type": ATM, "atm_std_type": ATM + STD, "modatm_std_type": ATM + STD + MODSTD,
         "modatm_ref_type": ATM + STD + MODSTD + MODREF, "atm_ref_type": ATM + STD + ATMREF}
CELL = [("charge", "f*"), ("ddist", "f*"), ("ddlab", "L"), ("lab", "L"), ("distance", "f**"), ("moment", "f*"),
        ("nat", "i"), ("ndist", "i"), ("neighb", "i*"), ("neighb_atom", "i**"), ("trans", "f***"),
        ("var_free", "f**"), ("xyz", "f**")]
REFL = [("h", "i*"), ("imag", "i"), ("mult", "i"), ("pcoeff", "i"), ("s", "f")]
SREFL = REFL + [("a", "f"), ("b", "f"), ("fc", "f"), ("fo", "f"), ("iph", "i"), ("phase", "f"), ("sfo", "f"),
                ("w", "f")]
GROUP = ["fortran_type", "multip", "d", "inv", "op", "symb_op"]
SPG = GROUP + ["magnetic", "standard_setting", "numspg", "numshu", "numops", "centred", "anticentred", "mag_type",
               "num_lat", "num_alat", "parent_num", "bravais_num", "spg_lat", "shu_lat", "init_label", "parent_spg",
               "tfrom_parent", "centre", "spg_symb", "bns_num", "og_num", "bns_symb", "og_symb", "hall", "uni",
               "uni_num", "crystalsys", "pg", "mag_pg", "laue", "setting", "mat2std", "mat2std_shu",
               "generators_list", "centre_coord", "anticentre_coord", "lat_tr", "alat_tr"]
SSG = SPG + ["ssg_symb", "ssg_bravais", "ssg_nlabel", "nk", "nq", "kv", "kv_std", "sintlim", "nharm", "q_coeff",
             "rot", "m", "ep", "t", "ti"]
rng = np.random.default_rng(2024)

def value(kind, corder=False):
    if kind == "b":
        return bool(rng.integers(2))
    if kind == "i":
        return int(rng.integers(-1000, 1000))
    if kind == "f":
        return float(np.float32(rng.normal()))
    if kind[0] == "s":
        n = int(kind[1:])
        t = "".join(rng.choice(list("abcXYZ01-"), int(rng.integers(1, n + 1))))
        return t.ljust(n)
    if kind == "L":
        return ["".join(rng.choice(list("FeO123"), int(rng.integers(1, 21)))) for _ in range(int(rng.integers(0, 4)))]
    dt = np.int32 if kind[0] == "i" else np.float32
    shape = tuple(int(rng.integers(1, 5)) for _ in range(kind.count("*"))) if "*" in kind \
        else tuple(int(x) for x in kind[1:].split("x"))
    a = (rng.integers(-99, 99, size=shape) if dt == np.int32 else rng.normal(size=shape)).astype(dt)
    return np.ascontiguousarray(a) if corder else np.asfortranarray(a)

def make(name, fields, corder=False):
    d = {"fortran_type": name}
    for k, kind in fields:
        d[k] = value(kind, corder)
    return d

def same(a, b):
    if list(a.keys()) != list(b.keys()):
        return False
    for k in a:
        x, y = a[k], b[k]
        if isinstance(x, np.ndarray) or isinstance(y, np.ndarray):
            if not (isinstance(x, np.ndarray) and isinstance(y, np.ndarray) and x.dtype == y.dtype
                    and x.shape == y.shape and np.array_equal(x, y)):
                return False
        elif isinstance(x, list):
            if not isinstance(y, list) or len(x) != len(y):
                return False
            for p, q in zip(x, y):
                if isinstance(p, dict):
                    if not (isinstance(q, dict) and same(p, q)):
                        return False
                elif p != q or type(p) != type(q):
                    return False
        elif x != y or type(x) != type(y):
            return False
    return True

def arrays_ok(d):
    # every array F-ordered, int32 or float32; dicts in lists checked too
    for v in d.values():
        if isinstance(v, np.ndarray):
            if v.dtype not in (np.int32, np.float32) or not v.flags.f_contiguous:
                return False
        if isinstance(v, list):
            if not all(arrays_ok(x) for x in v if isinstance(x, dict)):
                return False
    return True
)PY";

}  // namespace vtlo_test
