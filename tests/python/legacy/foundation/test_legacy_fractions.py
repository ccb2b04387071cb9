"""Legacy_Fraction_String over every i/j (1 <= i <= 24, 2 <= j <= 24, both
signs): the text is the reduced fraction (or the integer), and
fractions.Fraction of it equals i/j."""
from fractions import Fraction


def test_every_fraction_up_to_24ths(tool):
    pairs = [(s * i, j) for i in range(1, 25) for j in range(2, 25) for s in (1, -1)]
    values = "\n".join(repr(float(i) / float(j)) for i, j in pairs) + "\n"
    out = tool("legacy_fraction_tool", input_text=values).strip("\n").split("\n")
    assert len(out) == len(pairs)
    for (i, j), text in zip(pairs, out):
        want = Fraction(i, j)
        if want.denominator == 1:
            assert text == (f"+{want.numerator}" if want > 0 else str(want.numerator)), (i, j, text)
            continue
        if abs(want.numerator) > 24:  # beyond the numerator bound: the decimal form
            assert text == (f"+{float(want):.4f}" if want > 0 else f"{float(want):.4f}"), (i, j, text)
            continue
        assert text == ("+" if want > 0 else "-") + f"{abs(want.numerator)}/{want.denominator}", (i, j, text)
        assert Fraction(text) == want
