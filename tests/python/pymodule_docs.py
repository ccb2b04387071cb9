"""Reading the doc texts of the extension modules and the README's tables
of their functions, for the tests of both modules."""
import inspect
import pydoc
import re

from conftest import SOURCE_DIR


def section(doc, title):
    """The lines of a numpy-style section ("Parameters", "Returns") of a doc
    text, up to the next section or the end."""
    lines = doc.splitlines()
    heads = [i for i in range(len(lines) - 1) if lines[i] and set(lines[i + 1]) == {"-"}]
    k = lines.index(title)
    assert k in heads, f"{title} is not underlined"
    end = next((i for i in heads if i > k), len(lines))
    return lines[k + 2:end]


def entries(doc, title):
    """(name, type) of each entry of a section: its lines "name : type"."""
    found = []
    for line in section(doc, title):
        m = re.fullmatch(r"(\w+) : (.+)", line)
        if m:
            found.append((m.group(1), m.group(2)))
    return found


def check_function(f, names, results):
    """The doc text of f in the form numpy and gemmi use: its signature (the
    names in order, positional only), a sentence of what it does, its
    arguments in order each with a type and a description, and what it
    answers, the code and the message first; help() shows all of it."""
    sig = inspect.signature(f)
    assert list(sig.parameters) == names
    assert all(p.kind == p.POSITIONAL_ONLY for p in sig.parameters.values())
    doc = f.__doc__
    summary = doc.splitlines()[0]
    assert summary.endswith(".") and len(summary.split()) >= 5, summary
    params = entries(doc, "Parameters")
    assert [n for n, _ in params] == names
    for name, kind in params:
        assert kind.split()[0].rstrip(",") in ("float", "int", "str", "dict", "numpy.ndarray"), (name, kind)
    answers = entries(doc, "Returns")
    if results is None:
        assert section(doc, "Returns")[0] == "None"
    else:
        assert answers[:2] == [("code", "int"), ("message", "str")]
        assert [n for n, _ in answers[2:]] == results
    text = pydoc.render_doc(f, renderer=pydoc.plaintext)
    assert f"{f.__name__}({', '.join(str(p) for p in sig.parameters.values())}, /)" in text
    for name, kind in params:
        assert f"{name} : {kind}" in text
    return doc


def readme_arguments(module):
    """Each function of the README's table of `module` with the names of its
    arguments in order (the backticked names outside parentheses)."""
    text = (SOURCE_DIR / "README.md").read_text()
    part = text.split(f"### {module}\n", 1)[1].split("\n#", 1)[0]
    table = {}
    for line in part.splitlines():
        m = re.match(r"\| `(\w+)` \| (.*?) \| ", line)
        if not m:
            continue
        cell, depth, flat = m.group(2), 0, ""
        for ch in cell:
            depth += ch == "("
            if depth == 0:
                flat += ch
            depth -= ch == ")"
        table[m.group(1)] = re.findall(r"`(\w+)`", flat)
    return table
