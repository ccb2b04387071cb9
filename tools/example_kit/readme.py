"""The code blocks of README.md that the examples and the tests take as
written: the indented code block that follows a marker line, "<!-- example:
NAME -->" for the snippets the examples run, "<!-- job: PROGRAM FILE -->" for
a program's example job as the example writes it."""
from . import common


def block(marker, path=None):
    """The indented code block after the line `marker` of README.md (or of
    the markdown file path), without its indentation and trailing empty lines."""
    path = path or common.ROOT / "README.md"
    lines = path.read_text().splitlines()
    if marker not in lines:
        raise ValueError(f"{path.name} holds no block marked {marker}")
    k = lines.index(marker) + 1
    while k < len(lines) and not lines[k].strip():
        k += 1
    out = []
    while k < len(lines) and (lines[k].startswith("    ") or not lines[k].strip()):
        out.append(lines[k][4:])
        k += 1
    while out and not out[-1].strip():
        out.pop()
    if not out:
        raise ValueError(f"{path.name}: no code block after {marker}")
    return "\n".join(out) + "\n"


def snippet(name):
    return block(f"<!-- example: {name} -->")
