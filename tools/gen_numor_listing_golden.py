#!/usr/bin/python3
"""Golden numor listings, written with Python's own number formatting.

Writes tests/instruments/numor_listing_golden.inc, the expected texts that
tests/instruments/numor_listing_test.cpp compares the five numor listings with.
Each listing is laid out here line by line from the listing's table (labels,
field widths, repeat counts, the profile rules) and every number goes through
Python's printf-style formatting with numpy's float32 for the record's single-
precision fields, so the golden texts do not come from the library's own
formatter. The records below are the test's fixtures, value for value.

Run:  /usr/bin/python3 tools/gen_numor_listing_golden.py [output]
(default output: tests/instruments/numor_listing_golden.inc;
tests/python/instruments/test_numor_listing_golden.py checks the committed file is what
this script writes)
"""
import math
import os
import sys

import numpy as np

f32 = np.float32
DASHES = " " + "-" * 75
SHORT_DASHES = " " + "-" * 38


# ---- Fortran-style number forms -------------------------------------------

def stars(w):
    return "*" * w


def fmt_i(v, w, m=0):
    text = ("%0*d" % (m, v)) if m else ("%d" % v)
    if m and v < 0:
        text = "-" + ("%0*d" % (m, -v))
    return text.rjust(w) if len(text) <= w else stars(w)


def fmt_f(v, w, d):
    text = "%.*f" % (d, float(v))
    return text.rjust(w) if len(text) <= w else stars(w)


def fmt_e(v, w, d):
    """Ew.d: 0.ddddE+xx, the mantissa in [0.1, 1)."""
    x = float(v)
    if x == 0.0:
        mant, exp = "0." + "0" * d, 0
    else:
        exp = math.floor(math.log10(abs(x))) + 1
        digits = round(abs(x) / 10.0 ** exp * 10 ** d)
        if digits >= 10 ** d:  # rounding carried into a new digit
            digits //= 10
            exp += 1
        mant = "0." + ("%0*d" % (d, digits))
    text = ("-" if x < 0 else "") + mant + "E" + ("+" if exp >= 0 else "-") + "%02d" % abs(exp)
    return text.rjust(w) if len(text) <= w else stars(w)


def nint(v):
    """Nearest integer, halves away from zero."""
    x = float(v)
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


# ---- The test's records ----------------------------------------------------

def powder(with_counts):
    counts = None
    if with_counts:
        counts = {(q, f): f32(q + 100 * f) for f in (1, 2) for q in range(1, 26)}
        counts[(1, 1)] = f32(2.5)
        counts[(2, 1)] = f32(-2.5)
    return dict(numor=42, instrument="K2E", header="HDR", title="T", scan_type="2theta",
                scans=[f32(1.5), f32(0.1), f32(0.0)], monitor=f32(1000), time=f32(60),
                conditions=[f32(10), f32(11), f32(12), f32(0.5), f32(3)],
                angles=[f32(a) for a in (1, 2, 3, 4, 5)], calc_type=1, manip=2,
                nframes=2, nangles=1, npixels=25, counts=counts)


def sxtal(scan_type):
    tmc = {}
    for j in (1, 2, 3):
        for r in range(1, 8):
            tmc[(r, j)] = f32(30 + j + 0.5) if r == 3 else f32(r * 10 + j + 0.25)
    return dict(numor=42, instrument="K21", header="EXP1       19-Dec-26", title="A title",
                scan_type=scan_type, hkl_min=[f32(1), f32(2), f32(3)],
                hkl_max=[f32(-1), f32(-2.5), f32(10)], delta_hkl=[f32(0.01), f32(0.02), f32(0.03)],
                scans=[f32(-0.5), f32(0.01), f32(1)],
                conditions=[f32(1.5), f32(1.6), f32(1.7), f32(0), f32(2)],
                ub=[[f32(0.1), f32(0.2), f32(0.3)], [f32(-0.4), f32(0.5), f32(0.6)],
                    [f32(0.7), f32(-0.8), f32(0.9)]],
                coupling_factor=f32(2), angles=[f32(a) for a in (10, 20, 30, 40, 50)],
                preset=f32(100000), calc_type=1, manip=3, nframes=3, nangles=7, npixels=0,
                tmc_rows=7, tmc=tmc, counts=None)


def generic(inst):
    reals = [("Wavelength", f32(1.5)), ("", f32(9.0)), ("Negative", f32(-0.00125))]
    g = dict(numor=42, header=inst + " EXPERIMENT01-Dec-2026 10:11:12",
             sample_info=[("Name", "sample one"), ("", "blank name")],
             optics=reals, mono_motors=reals, diff_motors=reals, detector_das=reals,
             acq_params=reals, sample_status=reals,
             counts_info=(1600, [" N. of Counts"], [1] * 1600), acq_flags=[])
    if inst == "K2E":
        g["acq_flags"] = [("Flag one", 7), ("", 8)]
        g["acq_params"] = [("Wavelength", f32(1.5)), ("", f32(2.0))]
        g["counts_info"] = (3, ["Monitor", "Time", "Counts"], [120000, 120000, 120000])
    return g


# ---- The listings ----------------------------------------------------------

ANGLE_LABELS = ["      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ",
                "    ANGLE_gamm: ", "      ANGLE_PSI: "]
SCAN_LABELS = ["     SCAN_START: ", "     SCAN_STEP : ", "     SCAN_WIDTH: "]
TEMP_LABELS = ["    Temp-SETPNT: ", "    Temp-REGUL.: ", "    Temp-SAMPLE: "]
SIZE_LABELS = ["  Calc. angl. type: ", "  Principal  angle: ", "  Number of frames: ",
               "  Number of angles: ", "  Number of pixels: "]


def title_block(n, lead):
    return [DASHES, lead + fmt_i(n["numor"], 6) + " of instrument " + n["instrument"].rstrip(),
            DASHES, " ", "         HEADER: " + n["header"], "          TITLE: " + n["title"],
            "      INTRUMENT: " + n["instrument"], "      SCAN_TYPE: " + n["scan_type"]]


def temperatures(n):
    return [TEMP_LABELS[i] + fmt_f(n["conditions"][i], 14, 3) + " Kelvin" for i in range(3)]


def sizes(n):
    values = [n["calc_type"], n["manip"], n["nframes"], n["nangles"], n["npixels"]]
    return [SIZE_LABELS[i] + fmt_i(values[i], 6) for i in range(5)]


def write_powder_numor(n):
    lines = title_block(n, " ---  Header Information about the NUMOR: ")
    lines += [SCAN_LABELS[0] + fmt_f(n["scans"][0], 14, 3), SCAN_LABELS[1] + fmt_f(n["scans"][1], 14, 3),
              "      MONITOR: " + fmt_f(n["monitor"], 14, 3), "    TIME(seg): " + fmt_f(n["time"], 14, 3)]
    lines += temperatures(n)
    lines += [" Magnetic Field: " + fmt_f(n["conditions"][4], 14, 3), " "]
    return lines


def write_powder_numor_info(n):
    lines = title_block(n, " ---  Information about the NUMOR: ")
    lines += [ANGLE_LABELS[i] + fmt_f(n["angles"][i], 14, 3) for i in range(5)]
    lines += [SCAN_LABELS[i] + fmt_f(n["scans"][i], 14, 3) for i in range(3)]
    lines += ["      MONITOR: " + fmt_f(n["monitor"], 14, 3), "    TIME(min): " + fmt_f(n["time"], 14, 3)]
    lines += temperatures(n)
    lines += ["      VOLTMETER: " + fmt_f(n["conditions"][3], 14, 3),
              " Magnetic Field: " + fmt_f(n["conditions"][4], 14, 3), " "]
    lines += sizes(n) + [" ", "  Profile with all counts in detector: "]
    if n["counts"] is not None:
        for f in range(1, n["nframes"] + 1):
            row = [fmt_i(nint(n["counts"][(q, f)]), 8) for q in range(1, n["npixels"] + 1)]
            lines += ["".join(row[k:k + 10]) for k in range(0, len(row), 10)]
    return lines


def ub_block(n):
    return [" ", "       ORIENTATION MATRIX  UB", SHORT_DASHES, " "] + \
           ["  " + "".join(fmt_f(v, 12, 7) for v in row) for row in n["ub"]] + [" "]


def scan_lines(n):
    unit = " r.l.u." if n["scan_type"] == "phi" else " "
    return [SCAN_LABELS[i] + fmt_f(n["scans"][i], 14, 3) + unit for i in range(3)]


def hkl(label, v):
    return label + "".join(fmt_f(x, 8, 3) for x in v)


def write_sxtal_numor_hkl(n):
    lines = title_block(n, " ---  Information about the NUMOR: ")
    lines += [hkl("      HKL(Min.): ", n["hkl_min"]), hkl("      HKL(Max.): ", n["hkl_max"])]
    lines += scan_lines(n) + temperatures(n)
    lines += ["      VOLTMETER: " + fmt_f(n["conditions"][3], 14, 3),
              " Magnetic Field: " + fmt_f(n["conditions"][4], 14, 3)]
    return lines + ub_block(n)


def write_sxtal_numor(n, angl_units="deg "):
    lines = title_block(n, " ---  Information about the NUMOR: ")
    lines += ["  COUPLING_FACT: " + fmt_f(n["coupling_factor"], 8, 3), hkl("      HKL(Min.): ", n["hkl_min"]),
              hkl("      HKL(Max.): ", n["hkl_max"]), hkl("      DELTA-hkl: ", n["delta_hkl"])]
    lines += [ANGLE_LABELS[i] + fmt_f(n["angles"][i], 14, 3) + " " + angl_units for i in range(5)]
    lines += scan_lines(n) + ["         PRESET: " + fmt_f(n["preset"], 14, 3)] + temperatures(n)
    lines += ["      VOLTMETER: " + fmt_f(n["conditions"][3], 14, 3),
              " Magnetic Field: " + fmt_f(n["conditions"][4], 14, 3)]
    lines += ub_block(n) + sizes(n) + [" ", "  Profile with all counts in detector: "]
    for j in range(1, n["nframes"] + 1):
        # A row the record does not hold lists as 0.
        tmc = [n["tmc"][(r, j)] if r <= n["tmc_rows"] else f32(0) for r in range(1, 6)]
        line = "".join(fmt_f(tmc[r - 1], 12, 2) for r in (1, 2, 4, 5)) + fmt_i(nint(tmc[2]), 8)
        if n["counts"] is not None:
            total = f32(0)
            for p in range(1, n["npixels"] + 1):
                total = f32(total + n["counts"][(p, j)])
            line += fmt_i(nint(total), 8)
        lines.append(line)
    return lines


def write_generic_numor(g):
    h = g["header"].ljust(34)
    lines = ["#### Numor Information ####", "Numor: " + fmt_i(g["numor"], 6, 6),
             ("Instrument: " + h[0:4]).ljust(49) + "Date: " + h[14:34],
             "Experimental Name: " + h[4:14], " ", "#---- Sample Information ----#"]
    lines += [name + ": " + value for name, value in g["sample_info"]]
    lines.append(" ")
    inst = h[0:4].rstrip().upper()
    if inst == "K24":
        for title, key in [("#---- Diffractometer Optics and Reactor Parameters ----#", "optics"),
                           ("#---- Monochromator Motor Parameters ----#", "mono_motors"),
                           ("#---- Diffractometer Motor Parameters ----#", "diff_motors"),
                           ("#---- Detector and DAS Parameters ----#", "detector_das"),
                           ("#---- Data Acquisition Parameters ----#", "acq_params"),
                           ("#---- Sample Status ----#", "sample_status")]:
            lines.append(title)
            lines += [name + ": " + fmt_e(v, 15, 8) for name, v in g[key] if name.strip()]
            lines.append(" ")
        count, names, _ = g["counts_info"]
        lines += ["#---- Counts Information ----#", names[0] + ": " + fmt_i(count, 8), " "]
    elif inst == "K2E":
        lines.append("#---- Data Acquisition Flags ----#")
        lines += [name + ": " + fmt_i(v, 6) for name, v in g["acq_flags"] if name.strip()]
        lines += [" ", "#---- Data Acquisition Parameters ----#"]
        lines += [name + ": " + fmt_e(v, 15, 4) for name, v in g["acq_params"] if name.strip()]
        lines += [" ", "#---- Counts Information ----#"]
        _, names, values = g["counts_info"]
        scaled = [float(values[0]), float(f32(values[1]) / f32(60000)), float(f32(values[2]) * f32(0.001))]
        lines += [names[i] + ": " + fmt_e(scaled[i], 15, 4) for i in range(3)]
        lines.append(" ")
    return lines


def golden():
    counts = sxtal("omega")
    counts["npixels"] = 2
    counts["counts"] = {(p, j): f32(1.5 * j) if p == 1 else f32(2.0) for p in (1, 2) for j in (1, 2, 3)}
    three_rows = sxtal("omega")
    three_rows["tmc_rows"] = 3
    return [
        ("Golden_Powder", write_powder_numor(powder(True))),
        ("Golden_PowderInfo", write_powder_numor_info(powder(True))),
        ("Golden_PowderInfoNoCounts", write_powder_numor_info(powder(False))),
        ("Golden_Hkl_phi", write_sxtal_numor_hkl(sxtal("phi"))),
        ("Golden_Hkl_omega", write_sxtal_numor_hkl(sxtal("omega"))),
        ("Golden_SxtalNoCounts", write_sxtal_numor(sxtal("omega"))),
        ("Golden_SxtalCounts", write_sxtal_numor(counts)),
        ("Golden_SxtalThreeRows", write_sxtal_numor(three_rows)),
        ("Golden_GenericK24", write_generic_numor(generic("K24"))),
        ("Golden_GenericK2E", write_generic_numor(generic("K2E"))),
        ("Golden_GenericOther", write_generic_numor(generic("D1B"))),
    ]


def c_string(line):
    return '    "' + line.replace("\\", "\\\\").replace('"', '\\"') + '\\n"'


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "tests", "instruments",
                                                             "numor_listing_golden.inc")
    text = ["// Golden numor listings. Made by tools/gen_numor_listing_golden.py, which lays",
            "// out every line itself and writes the numbers with Python's own formatting;",
            "// do not edit by hand."]
    for name, lines in golden():
        text.append("const char* const %s =" % name)
        text += [c_string(line) for line in lines]
        text.append("    ;")
    with open(out, "w") as f:
        f.write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
