"""What every example shares: the folders of the tests' generators on the
import path, the known answer kept beside the inputs (answer.json), the list
of the files in the example's folder, and the verdict lines."""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
for _sub in ("tests/python", "tests/ombrix", "tests/ortel", "tests/tarvo/synth"):
    _p = str(ROOT / _sub)
    if _p not in sys.path:
        sys.path.insert(0, _p)


def save_answer(folder, answer):
    (pathlib.Path(folder) / "answer.json").write_text(json.dumps(answer, indent=1) + "\n")


def load_answer(folder):
    return json.loads((pathlib.Path(folder) / "answer.json").read_text())


def _describe(path):
    if path.is_dir():
        return f"{sum(1 for p in path.rglob('*') if p.is_file()):6d} files"
    data = path.read_bytes()
    if b"\0" in data[:4096] or path.suffix in (".nxs", ".h5"):
        return f"{len(data):10d} bytes"
    lines = data.count(b"\n")
    return f"{lines:6d} lines"


def list_files(folder, before):
    """Prints the files of the folder: those the example made as inputs, then
    those the run made."""
    folder = pathlib.Path(folder)
    made = sorted(p.name for p in folder.iterdir() if not p.name.startswith("."))
    print(f"example: folder {folder}")
    for title, names in (("inputs made", [n for n in made if n in before]),
                         ("files the run made", [n for n in made if n not in before])):
        print(f"example: {title}:")
        for n in names:
            p = folder / n
            print(f"  {n + ('/' if p.is_dir() else ''):<28s} {_describe(p)}")


class Verdict:
    """The checks of one example: each a line, the example agreeing only when
    every check holds."""

    def __init__(self, program):
        self.program = program
        self.failed = []
        self.lines = []

    def check(self, ok, text):
        self.lines.append(("ok" if ok else "WRONG") + ": " + text)
        if not ok:
            self.failed.append(text)
        return ok

    def note(self, text):
        self.lines.append("  " + text)

    def finish(self):
        for line in self.lines:
            print("  " + line)
        if self.failed:
            print(f"example {self.program}: the result disagrees with the known answer "
                  f"({len(self.failed)} check{'s' if len(self.failed) > 1 else ''} failed)")
            return 1
        print(f"example {self.program}: the result agrees with the known answer")
        return 0
