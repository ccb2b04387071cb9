"""The committed golden numor listings are what their script writes.

tests/instruments/numor_listing_test.cpp compares the library's listings with
tests/instruments/numor_listing_golden.inc; the file is made by
tools/gen_numor_listing_golden.py from the listing tables with Python's own
number formatting. A hand edit of the file, or a script change not carried
into it, fails here.
"""
import pathlib
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[3]


def test_golden_listings_are_the_scripts_output(tmp_path):
    out = tmp_path / "golden.inc"
    subprocess.run(["/usr/bin/python3", str(ROOT / "tools" / "gen_numor_listing_golden.py"), str(out)],
                   check=True)
    committed = (ROOT / "tests" / "instruments" / "numor_listing_golden.inc").read_text()
    assert out.read_text() == committed
