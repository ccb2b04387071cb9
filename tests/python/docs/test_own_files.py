"""The files the programs write for one another, as docs/file-formats.md
lays them out: every row of its table leads to a layout that exists (a
section of the page or of the README), and the files the shipped examples
of Ombrix (its instrument named K21, so that it writes a .qev) and Tarvo
write hold, line for line, the columns of the page's layouts."""
import re
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR, build_dir, tool_env
from ombrix_files import make_example
from test_file_formats import DOC, code, marked, table

README = SOURCE_DIR / "README.md"

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import tarvo  # noqa: E402


def anchors(path):
    """The anchors of a Markdown file's headings, as GitHub makes them."""
    out = set()
    for line in path.read_text().splitlines():
        m = re.match(r"#{1,6} (.*)", line)
        if m:
            out.add(re.sub(r"[^\w\- ]", "", m.group(1).lower()).replace(" ", "-"))
    return out


def test_every_file_leads_to_its_layout():
    """Each row names who writes the file, its layout cell links to a
    heading of the page or of the README, and so does every other link of
    the row."""
    rows = table("written and read")
    where = {"": anchors(DOC), "../README.md": anchors(README)}

    def links(cell):
        return re.findall(r"\]\(([^)#]*)#([^)]+)\)", cell)

    for r in rows:
        assert code(r["written by"]), r
        assert links(r["layout"]), r["file"]
        for target, anchor in (link for cell in r.values() for link in links(cell)):
            assert anchor in where[target], (r["file"], target, anchor)


def layout(name):
    """The rows of the layout table marked <!-- layout: name -->, as dicts."""
    lines = marked(f"layout: {name}")
    head = [c.strip() for c in lines[0].strip("|").split("|")]
    rows = []
    for line in lines[2:]:
        if not line.startswith("|"):
            break
        rows.append(dict(zip(head, (c.strip() for c in line.strip().strip("|").split("|")))))
    return rows


def ranges(cell):
    """The column ranges of a cell: "1-8, 9-16", "73", "74-" (to the end)."""
    out = []
    for part in cell.split(","):
        a, _, b = part.strip().partition("-")
        out.append((int(a), int(b) if b else None) if _ else (int(a), int(a)))
    return out


def number(text):
    float(text)  # a field of a number holds one, and nothing else
    return True


def check_line(line, fields, words=()):
    """The line holds a number in every range of fields (a range of words
    the word given), and blanks between them, up to the last column."""
    covered = set()
    last = 0
    for a, b in fields:
        b = len(line) if b is None else b
        assert a > last and b >= a, ("the layout's columns overlap or go back", fields)
        last = max(last, b)
        covered.update(range(a, b + 1))
        text = line[a - 1:b]
        want = dict(words).get((a, b))
        if want is not None:
            assert text == want, (line, a, b)
        elif text.strip():
            assert number(text), (line, a, b)
        else:
            raise AssertionError((line, a, b, "empty field"))
    assert len(line) == last, (line, last)
    assert all(line[c - 1] == " " for c in range(1, last + 1) if c not in covered), line


@pytest.fixture(scope="module")
def ombrix_files(tmp_path_factory):
    d = tmp_path_factory.mktemp("ombrix")
    make_example(d, keep_truth=False)
    instr = d / "example.instr"
    instr.write_text(re.sub(r"^NAME .*$", "NAME K21", instr.read_text(), flags=re.M))
    res = subprocess.run([str(build_dir() / "bin" / "Ombrix"), "example"], cwd=d, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, env=tool_env(), timeout=300)
    assert res.returncode == 0, res.stdout[-3000:]
    return d


@pytest.fixture(scope="module")
def tarvo_files(tmp_path_factory):
    d = tmp_path_factory.mktemp("tarvo")
    tarvo.make(d)
    res = subprocess.run([str(build_dir() / "bin" / "Tarvo"), "r"], cwd=d, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, env=tool_env(), timeout=300)
    assert res.returncode == 0, res.stdout[-3000:]
    return d


def test_ombrix_qev(ombrix_files):
    rows = layout("ombrix qev")
    fixed = [r for row in rows if row["columns"] != "74-" for r in ranges(row["columns"])]
    assert fixed[-1] == (73, 73)
    lines = (ombrix_files / "example.qev").read_text().splitlines()
    assert len(lines) > 3
    for line in lines:
        numbers = [r for r in fixed if r != (73, 73)]
        check_line(line[:72], numbers)
        assert line[72] == " ", line
        code_, intensity, sigma = line[73:].split()
        assert re.fullmatch(r"example_0[123]", code_), line
        assert number(intensity) and number(sigma), line


def test_ombrix_lib(ombrix_files):
    rows = {r["line"]: ranges(r["columns"]) for r in layout("ombrix lib")}
    lines = (ombrix_files / "example.lib").read_text().splitlines()
    for line in lines[:2]:
        check_line(line, rows["1"])
    ng, nn = int(lines[0][18:22]), int(lines[1][18:22])
    assert len(lines) == 2 + 7 * ng * nn and ng * nn > 0
    filled = 0
    for k in range(ng * nn):
        slot, box, *peaks = lines[2 + 7 * k: 9 + 7 * k]
        check_line(slot, rows["slot"], words=[((1, 4), "SLOT")])
        check_line(box, rows["box"], words=[((3, 5), "BOX")])
        for p in peaks:
            check_line(p, rows["peak, five lines"])
        filled += int(slot[23:26]) > 0
    assert filled > 0  # the example's strong peaks are in it


def test_tarvo_qev(tarvo_files):
    rows = layout("tarvo qev")
    assert rows[0]["columns"] == "1-8" and rows[0]["content"] == "blanks"
    fields = [r for row in rows[1:] for r in ranges(row["columns"])]
    lines = (tarvo_files / "r.qev").read_text().splitlines()
    assert len(lines) > 3
    for line in lines:
        assert line[:8] == " " * 8, line
        check_line(line, fields)


def test_tarvo_lib(tarvo_files):
    fields = [r for row in layout("tarvo lib") for r in ranges(row["columns"])]
    lines = (tarvo_files / "r.lib").read_text().splitlines()
    assert len(lines) > 3
    for line in lines:
        check_line(line, fields)
        assert line[6] == "." or line[:7].strip().isdigit(), line
    two_theta = [float(line[7:16]) for line in lines]
    assert two_theta == sorted(two_theta)


def test_tarvo_msk(tarvo_files):
    """One line per row of NPI, a blank, then a digit per column."""
    npi = re.search(r"^NPI (\d+) (\d+)", (tarvo_files / "r.usr").read_text(), re.M)
    rows, cols = int(npi.group(1)), int(npi.group(2))
    lines = (tarvo_files / "r.msk").read_text().splitlines()
    assert len(lines) == rows
    assert all(re.fullmatch(rf" [0-9]{{{cols}}}", line) for line in lines), lines[:2]
