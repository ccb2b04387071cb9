"""The mark of a figure over its target in the whole-run benchmarks, as the
benchmark programs print it (bench/bench_support.h): tools/bench.sh gathers
the lines that carry it at its end."""

MARK = "  ABOVE TARGET"


def above(value, target):
    """The mark when value is over target (value <= target is wanted), ""
    otherwise; a value that is no number is over."""
    return "" if value <= target else MARK


def not_below(value, bound):
    """The mark when value is not below bound (value < bound is wanted)."""
    return "" if value < bound else MARK
