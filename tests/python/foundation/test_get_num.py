"""Get_Num against numpy.float32 of the decimal value of each word.

Get_Num adds the digits one by one in single precision, so its result is not
always the correctly rounded float; a relative difference below 1.0E-6 tells
right values from wrong digits, signs or exponents.
"""
import random

import numpy as np


def words(rng):
    """Words in the forms of calibration and numor files."""
    out = ["0", "-0", "7", "-7", "12", "65535", "1234567", "-9876543", "0.5", "-0.25",
           "3.14159", "100.000", "1.0E+02", "2.5E-2", "1.5e3", "-4.75E+1", "6.02E23", "1.6e-19"]
    for _ in range(1500):
        kind = rng.randrange(5)
        sign = "-" if rng.random() < 0.4 else ""
        if kind == 0:
            out.append(sign + str(rng.randint(0, 9999999)))
        elif kind == 1:
            dec = rng.randint(1, 6)
            whole = rng.choice([0, rng.randint(0, 9), rng.randint(0, 999), rng.randint(0, 99999)])
            out.append(f"{sign}{whole}.{rng.randint(0, 10**dec - 1):0{dec}d}")
        else:
            dec = rng.randint(0, 5)
            mant = f"{rng.randint(1, 9)}.{rng.randint(0, 10**dec - 1):0{dec}d}" if dec else str(rng.randint(1, 999))
            letter = rng.choice(["E", "e"])
            esign = rng.choice(["", "+", "-"])
            out.append(f"{sign}{mant}{letter}{esign}{rng.randint(0, 12)}")
    return out


def integer_part(word):
    mant = word.upper().split("E")[0]
    neg = mant.startswith("-")
    digits = mant.lstrip("-").split(".")[0] or "0"
    value = int(digits)
    return -value if neg else value


def test_get_num_against_numpy(tool):
    rng = random.Random(12345)
    ws = words(rng)
    # several numbers per line, as the files hold them
    lines = [" ".join(ws[i:i + 5]) for i in range(0, len(ws), 5)]
    out = tool("get_num_tool", input_text="\n".join(lines) + "\n").splitlines()
    assert len(out) == len(lines)
    for line, res in zip(lines, out):
        head, reals, ints = res.split("|")
        n, ierr = map(int, head.split())
        expect = line.split()
        assert (n, ierr) == (len(expect), 0), (line, res)
        for w, got, k in zip(expect, reals.split(), ints.split()):
            want = np.float32(w)
            got = np.float32(got)
            if want == 0:
                assert got == 0, (w, got)
            else:
                assert abs(float(got) - float(want)) / abs(float(want)) < 1.0e-6, (w, float(got), float(want))
            assert int(k) == integer_part(w), (w, k)


def test_get_num_errors_keep_the_numbers_before(tool):
    lines = ["1.5 -2 3x 4", "1.5 -2 1-2 4", "10 1.2.3", "5 +5", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17"]
    out = tool("get_num_tool", input_text="\n".join(lines) + "\n").splitlines()
    assert out[0].split("|")[0].split() == ["2", "1"]
    assert out[1].split("|")[0].split() == ["2", "1"]
    assert out[2].split("|")[0].split() == ["1", "1"]
    assert out[3].split("|")[0].split() == ["1", "1"]
    # sixteen numbers fit the tool's arrays, the seventeenth is refused
    assert out[4].split("|")[0].split() == ["16", "1"]
