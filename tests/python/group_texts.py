"""Space-group texts as users type them, with gemmi 0.5.7's reading of each:
for every setting of gemmi.spacegroup_table() its Hermann-Mauguin symbol
without blanks (with and without its setting suffix: "P212121", "Fd-3m",
"Fd-3m:2", "R-3c:H") and its short name ("P21/c", "Pnma").

What a text must give (expected()):
- the operators of gemmi's setting for the text; where the text names a
  group of two origins without a suffix ("Fd-3m", "Pnnn", "I41/amd") the
  suite takes origin 2, the setting its table writes without suffix and
  gives for "F d -3 m" too, while gemmi takes origin 1: those are compared
  with gemmi's reading of the text followed by ":2";
- or a refusal with a message, where the setting is none of the suite's
  table (gemmi's "C 1 21 1", "C 2 2 2a", ...) or the text is written on the
  hexagonal cell with the lattice letter H ("H32", gemmi's R 3 2:H), which
  the table writes with R; a refusal is also what two texts may get whose
  setting the table writes with other glide letters (OTHER_SYMBOLS).
No accepted text may give other operators.
"""
import os
import random
import subprocess
from fractions import Fraction
from functools import lru_cache

import gemmi

from conftest import build_dir

DEN = 24


# gemmi's texts of settings that the suite's table writes otherwise: the
# same operations under an equivalent glide letter.
OTHER_SYMBOLS = {"Abam": "A c a m", "C-42b": "C -4 d 2"}


# What a text may carry before it and still read as itself: one blank, one
# tab.
LEADING = (" ", "\t")


def sample(items, step=25):
    """Every item, or every step-th under VTLO_SWEEP_SAMPLE."""
    return items[::step] if os.environ.get("VTLO_SWEEP_SAMPLE") else items


def gemmi_ops(ops):
    """(rotation, translation in 24ths modulo 1) of each operation."""
    return frozenset((tuple(v // gemmi.Op.DEN for row in op.rot for v in row),
                      tuple((v * DEN // gemmi.Op.DEN) % DEN for v in op.tran)) for op in ops)


def parse_op(text, with_tau=False):
    """"r11 ... r33/t1 t2 t3" (translations as fractions "1/2"), with "/tau"
    after it when with_tau, in gemmi_ops' form (time reversal dropped)."""
    rot_text, rest = text.split("/", 1)
    if with_tau:
        rest = rest.rsplit("/", 1)[0]
    return (tuple(int(v) for v in rot_text.split()),
            tuple(int(Fraction(v) * DEN) % DEN for v in rest.split()))


@lru_cache(maxsize=None)
def texts():
    """The texts, in gemmi's table order, each once."""
    out = []
    for sg in gemmi.spacegroup_table():
        for t in (sg.hm.replace(" ", ""), sg.xhm().replace(" ", ""), sg.short_name()):
            if t not in out:
                out.append(t)
    return tuple(out)


@lru_cache(maxsize=None)
def spaced_texts():
    """gemmi's Hermann-Mauguin symbols with their blanks (short and with the
    setting suffix) and its Hall symbols, each once, in its table order:
    (text, True for a Hall symbol). A Hall symbol that is also a short
    symbol of the suite's table ("P 2", P 1 1 2 as a Hall symbol) names the
    group of that symbol (P 1 2 1), the reading tried first."""
    out = {}
    for sg in gemmi.spacegroup_table():
        for text, is_hall in ((sg.hm, False), (sg.xhm(), False), (sg.hall.strip(), True)):
            out.setdefault(text, is_hall)
    return tuple(out.items())


@lru_cache(maxsize=None)
def table_settings():
    """The operations of every setting of the suite's table (identify_tool settings)."""
    exe = build_dir() / "test-tools" / "identify_tool"
    res = subprocess.run([str(exe), "settings"], capture_output=True, text=True, check=True)
    rows = [line.split(" | ") for line in res.stdout.splitlines()]
    assert len(rows) == 612
    return frozenset(gemmi_ops(gemmi.symops_from_hall(hall.strip())) for _, _, hall in rows)


def suite_reading(text):
    """gemmi's setting of a text as the suite reads it (both generations): a
    group of two origins named without a suffix is its origin 2, where gemmi
    takes origin 1; None where gemmi reads no group."""
    sg = gemmi.find_spacegroup_by_name(text)
    if sg is not None and ":" not in text and sg.ext == "1":
        sg = gemmi.find_spacegroup_by_name(text + ":2")
    return sg


def expected(text):
    """(number, operations) the text must give, or None where it must be refused."""
    sg = suite_reading(text)
    assert sg is not None, text
    ops = gemmi_ops(sg.operations())
    if text.upper().startswith("H") or ops not in table_settings():
        return None
    return sg.number, ops


# A group number followed by more, which no reading takes as a group (both
# generations refuse them, gemmi reads none): every number 1 to 230 in each
# form. An underscore sent such a text to the compact-symbol lookup, whose
# number reading took the leading number ("2,junk_" gave P -1).
NUMBER_FORMS = ("{},_", "{}/_x", "{}/_2", "{}/ _2", "{}/ _x", "{},junk_", "{} / _", "{},P2_1/c", "{} P2_1/c")


def number_with_more_texts():
    """Each form of NUMBER_FORMS for every number 1 to 230."""
    return [form.format(n) for n in range(1, 231) for form in NUMBER_FORMS]


# A number with an empty setting suffix: refused in both generations, as
# gemmi reads no group in them (the older generation took the group).
EMPTY_SUFFIX = ("14:", " 2 : ", "6/:", "8 /:", "227:", "146:\t")


# Texts of exactly the older generation's 20 characters, still read: (text,
# gemmi's name of the group it gives).
TWENTY = (("P    1    21/c     1", "P 1 21/c 1"), ("14" + " " * 17 + "/", "P 1 21/c 1"),
          ("\tP    1    21/c     1", "P 1 21/c 1"))


# Hall symbols that write their inversion as a word ("-1", "-1ab") or leave it
# to their improper words, each a group of its lattice: gemmi's operators for
# the symbol, in both generations. The older one filled its table of 24
# operators with the inversion's half and refused the m-3m ones with
# " Dimension of Table exceeded (II)", which named no text.
EXPLICIT_INVERSION = ("P 4 2 3 -1", "-P 4 2 3 -1", "F 4 2 3 -1", "-F 4 2 3 -1ab", "-I 4 2 3 -1n", "P 4 -2 3",
                      "P 2 2 -1", "-P 2 -2a", "-C 2 2 -1ab", "P 6 2 -1")


# Hall symbols whose operators are no group of the lattice they name: their
# products hold translations the lattice lacks (gemmi's closing of each holds
# more pure translations than its letter names), and the closing kept them, a
# group of another lattice ("P -4 2a" gave C -4 2 b, 16 operators; "C 3a" 12
# operators of no table group; "-P 4bc 2" 32). The current generation
# refuses them, and the older one does in its words. So are symbols that
# name two inversions a translation of no lattice apart, with the "-" of
# their lattice and a word "-1" or a product ("-P 2 -1n" and "-C 2x -1c"
# were the group of the word's inversion alone, without the one at the
# origin; "-F 4 2 3 -1a" and "I 4bd 2 3 -1bd" stopped the older one with
# " Dimension of Table exceeded (II)", and "-P 4 2 3 -1w" and "-F 4 2 3w"
# the current one with its builder's bound, neither naming the symbol), and
# a pure translation as a word of a lattice of a letter ("P 1c" and "C 1a"
# were groups of two and four lattice points in the current generation).
NO_GROUP_OF_LATTICE = ("P -4 2a", " P 4A 2", "-I 2xb 2", "C 3a", "P -2d -2a", "-P 4bc 2", "p 3c", "P 4b 2ab -1n",
                       "P 63 2 2z", "p -43 2", "-P 2 -1n", "-C 2x -1c", "-P 2 2 -1n", "-I 2a 2b -1ab", "-F 4 2 3 -1a",
                       "I 4bd 2 3 -1bd", "-P 4 2 3 -1w", "-F 4 2 3w", "P 1c", "C 1a", "-P 1v", "I 1b")


# Centring translations a Hall symbol's lattice letter names.
LETTER_TRANSLATIONS = {"P": 1, "A": 2, "B": 2, "C": 2, "I": 2, "R": 3, "S": 3, "T": 3, "H": 3, "F": 4}


def gemmi_hall(text):
    """A Hall symbol as gemmi reads it: the lattice letter in upper case,
    the words in lower case (the suite reads both in either case)."""
    t = text.strip().lower()
    k = 1 if t.startswith("-") else 0
    return t[:k] + t[k].upper() + t[k + 1:]


def closing(text, cap=2000):
    """The closing (modulo 1) of a Hall symbol's generators and lattice under
    gemmi's operator products, up to cap operators."""
    g = gemmi.generators_from_hall(gemmi_hall(text))
    gens = list(g.sym_ops) + [gemmi.Op("x,y,z").translated(c) for c in g.cen_ops]
    ops, seen = [gemmi.Op("x,y,z")], {"x,y,z"}
    for a in ops:
        for b in gens:
            p = (a * b).wrap()
            if p.triplet() not in seen and len(ops) < cap:
                seen.add(p.triplet())
                ops.append(p)
    return ops


def pure_translations(text, cap=2000):
    """The pure translations of the closing of a Hall symbol, up to cap
    operators."""
    one = gemmi.Op("x,y,z").rot
    return [op for op in closing(text, cap) if op.rot == one]


def group_of_its_lattice(text):
    """Whether gemmi's closing of a Hall symbol's generators is a group of
    the lattice its letter names: the letter's pure translations alone, and
    so at most 48 operators for each (a closing beyond is none)."""
    n = LETTER_TRANSLATIONS[gemmi_hall(text).lstrip("-")[0]]
    ops = closing(text, cap=48 * n + 1)
    one = gemmi.Op("x,y,z").rot
    return len(ops) <= 48 * n and sum(op.rot == one for op in ops) == n


def hall_variants(seed=5):
    """Hall symbols as a hand may change gemmi's table ones: "-1", "-1n" or
    "-1a" written after them, the "-" of a centric lattice added, and three
    words each with one more translation letter; only those gemmi reads."""
    rng = random.Random(seed)
    out = set()
    for h in sorted({sg.hall.strip() for sg in gemmi.spacegroup_table()}):
        words = h.split()
        out.update({h + " -1", h + " -1n", h + " -1a"} | ({"-" + h} if not h.startswith("-") else set()))
        for _ in range(3):
            k = rng.randrange(1, len(words))
            if "(" not in words[k]:
                out.add(" ".join(words[:k] + [words[k] + rng.choice("abcnuvwd")] + words[k + 1:]))
    readable = []
    for t in sorted(out):
        try:
            gemmi.generators_from_hall(gemmi_hall(t))
        except RuntimeError:
            continue
        readable.append(t)
    return readable
