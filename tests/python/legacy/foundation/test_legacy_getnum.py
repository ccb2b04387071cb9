"""GETNUM of the older text module over a generated table of number words,
against Python's float() within single precision; the integer part is the
digits before the point (or the exponent), with the word's sign."""
import numpy as np


def integer_part(word):
    w = word.upper()
    neg = w.startswith("-")
    mant = w.lstrip("-").split("E")[0]
    digits = mant.split(".")[0]
    value = int(digits) if digits else 0
    return -value if neg else value


def words(rng):
    out = []
    for _ in range(300):
        mant = rng.uniform(0, 1000) * 10.0 ** rng.integers(-6, 7)
        decimals = int(rng.integers(0, 8))
        text = f"{mant:.{decimals}f}"
        if rng.random() < 0.2 and "." in text:
            text = text.rstrip("0")  # "12." forms
        if rng.random() < 0.1 and text.startswith("0."):
            text = text[1:]  # ".5" forms
        if rng.random() < 0.35:
            exp = int(rng.integers(-12, 13))
            sign = "-" if exp < 0 else rng.choice(["", "+"])
            text += f"{rng.choice(['E', 'e'])}{sign}{abs(exp)}"
        if rng.random() < 0.4:
            text = "-" + text
        out.append(text)
    return out + ["0", "-0", "7", "1e0", "2.5E-3", "123456.789", "0.000001", "9999999"]


def test_getnum_matches_python_float(tool):
    table = words(np.random.default_rng(4620))
    lines = [" ".join(table[i:i + 7]) for i in range(0, len(table), 7)]
    out = tool("legacy_getnum_tool", input_text="\n".join(lines) + "\n").strip("\n").split("\n")
    assert len(out) == len(lines)
    for line, row in zip(lines, out):
        fields = row.split()
        assert fields[0] == "0", line
        ws = line.split()
        assert int(fields[1]) == len(ws), line
        for k, w in enumerate(ws):
            got = float(fields[2 + 2 * k])
            want = float(np.float32(float(w)))
            # a sum of single-precision place values: a few units in the last place
            assert abs(got - want) <= 4 * np.spacing(np.float32(abs(want))) + 1e-45, (w, got, want)
            assert int(fields[3 + 2 * k]) == integer_part(w), (w, fields[3 + 2 * k])
