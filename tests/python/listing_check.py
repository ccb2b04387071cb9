"""The check of a listing people read (a program's console, its .ans, .log
or .lpt): no number runs into the one before it.

Two numbers glued together show in the text as a sign right after a digit
or a decimal point ("40.80-174.16") or as a second decimal point in one run
of digits ("26.49140.80"); an exponent's sign stands after its letter
("1.0E-05") and is no such place. Integers glued together ("1234512345")
leave no such trace: the tests of the lines that write integers in a row
read those lines by their layout.
"""
import re

GLUED = re.compile(r"(?<=[0-9.])[-+](?=[0-9.])|[0-9]\.[0-9]*\.[0-9]")


def glued_numbers(text):
    """The lines of text in which two numbers touch, with their numbers
    (1-based)."""
    return [(n, line) for n, line in enumerate(text.splitlines(), 1) if GLUED.search(line)]
