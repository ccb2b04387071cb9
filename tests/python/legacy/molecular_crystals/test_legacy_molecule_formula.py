"""Element order of the older molecular-crystal formulas against gemmi's
atomic numbers, through the legacy_formula_tool program."""
import random
import re

import gemmi

# Records 104 and 105 of the older element table carry the old names of
# rutherfordium and dubnium, which gemmi does not read; records 106 to 108
# follow the elements.
OLD_NAMES = {104: "Ku", 105: "Ha"}
AFTER = ["Bs", "Ze", "D"]


def formulas(tool, lines):
    out = tool("legacy_formula_tool", input_text="\n".join(lines) + "\n")
    rows = [row.split("|") for row in out.splitlines()]
    assert len(rows) == len(lines)
    return rows


def test_formula_lists_elements_by_atomic_number(tool):
    rng = random.Random(29118)
    names = [OLD_NAMES.get(z, gemmi.Element(z).name) for z in range(1, 106)] + AFTER
    for z in range(1, 104):
        assert gemmi.Element(names[z - 1]).atomic_number == z
    lines, wants = [], []
    for _ in range(6):
        counts = {n: rng.randint(1, 12) for n in names if rng.random() < 0.6}
        atoms = [n for n, c in counts.items() for _ in range(c)]
        rng.shuffle(atoms)
        # symbols as written in any case
        atoms = [a.upper() if rng.random() < 0.5 else a.lower() for a in atoms]
        lines.append(" ".join(atoms))
        wants.append("".join(f"{n}{counts[n]}" for n in names if n in counts))
    for (by_list, by_molecule), want in zip(formulas(tool, lines), wants):
        assert by_list == want
        assert by_molecule == want
        parsed = re.findall(r"([A-Z][a-z]?)(\d+)", by_list)
        old = {name: z for z, name in OLD_NAMES.items()}
        zs = [old.get(n) or gemmi.Element(n).atomic_number for n, _ in parsed if n not in AFTER]
        assert zs == sorted(zs) and 0 not in zs
