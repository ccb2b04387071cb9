"""The older maths module's counting sort, string sort and real index sort
against Python's stable sorted."""
import numpy as np


def test_counting_sort_is_pythons_stable_sort(tool):
    rng = np.random.default_rng(4710)
    cases = [([3, 1, 3, 2], [1, 2, 3, 4]), ([3, 1, 3, 2], [3, 2, 1, 4])]
    for n in (1, 10, 500):
        keys = list(map(int, rng.integers(-20, 20, n)))
        cases.append((keys, list(map(int, rng.permutation(n) + 1))))
        wide = list(map(int, rng.integers(-2_000_000_000, 2_000_000_000, n)))
        cases.append((wide, list(map(int, rng.permutation(n) + 1))))
    lines = [f"count {len(k)} {' '.join(map(str, k))} {' '.join(map(str, p))}" for k, p in cases]
    out = tool("legacy_sort_tool", input_text="\n".join(lines) + "\n").strip("\n").split("\n")
    for (k, p), row in zip(cases, out):
        assert [int(x) for x in row.split()] == sorted(p, key=lambda i: k[i - 1])


def test_string_sort_of_many_sorted_strings(tool):
    n = 100000
    texts = [f"s{i:07d}" for i in range(n)]  # already sorted: the worst case for the first-element pivot
    rng = np.random.default_rng(4711)
    mixed = ["".join(rng.choice(list("ab z~"), 6)) for _ in range(2000)]
    for group in (texts, mixed):
        text = f"strings 8 {len(group)}\n" + "\n".join(group) + "\n"
        out = tool("legacy_sort_tool", input_text=text).split("\n")[:len(group)]
        padded = sorted(g.ljust(8).encode() for g in group)
        assert [o.encode() for o in out] == padded


def test_real_index_sort_orders_keys(tool):
    rng = np.random.default_rng(4712)
    keys = rng.normal(size=3000).astype(np.float32)
    keys[::7] = keys[3]  # ties
    line = f"sort_r {len(keys)} " + " ".join(repr(float(k)) for k in keys)
    indx = [int(x) for x in tool("legacy_sort_tool", input_text=line + "\n").split()]
    assert sorted(indx) == list(range(1, len(keys) + 1))
    assert np.all(np.diff(keys[np.array(indx) - 1]) >= 0)
