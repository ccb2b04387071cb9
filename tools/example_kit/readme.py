"""The snippets of README.md that the examples run as written: the indented
code block that follows a line "<!-- example: NAME -->"."""
from . import common


def snippet(name):
    lines = (common.ROOT / "README.md").read_text().splitlines()
    marker = f"<!-- example: {name} -->"
    if marker not in lines:
        raise ValueError(f"README.md holds no snippet marked {marker}")
    k = lines.index(marker) + 1
    while k < len(lines) and not lines[k].strip():
        k += 1
    block = []
    while k < len(lines) and (lines[k].startswith("    ") or not lines[k].strip()):
        block.append(lines[k][4:])
        k += 1
    while block and not block[-1].strip():
        block.pop()
    if not block:
        raise ValueError(f"README.md: no code block after {marker}")
    return "\n".join(block) + "\n"
