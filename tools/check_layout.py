#!/usr/bin/python3
"""Checks the source layout: every include line names one file, and the
layers include only what lies below them.

Usage: /usr/bin/python3 tools/check_layout.py [SOURCE_DIR]
                 [--library-includes TARGET=DIR|DIR|... ...]
Prints one line per fault and exits 1 when there is any, 0 otherwise.

The rules (docs/DEVELOPING.md, "Layout and include lines"):
- No two headers of the tree share a file name.
- Every quoted include names its folder from one of the two roots: library/
  for the current library and the shared run-time layer
  ("symmetry/vtlo_gspacegroups.h"), the repository for everything else
  ("legacy/atoms/vtlo_atom_typedef.h", "programs/ombrix/ombrix_job.h"). The
  name resolves to exactly one file; no "..", no bare file names. A file of
  the tree is never included in angle brackets.
- legacy/ includes only itself and the shared layer library/runtime;
  library/ includes nothing outside it; library/runtime includes only itself;
  the code (library/, legacy/, programs/, powder/, python/) includes nothing
  of the tests or the benchmarks.
- No loop between the folders of library/, nor between those of legacy/.
- A program includes no file of another program's folder, and no file of the
  older generation, but through a seam of SEAMS below; the modules of
  programs/tarvo, which build both Tarvo and TarvoLegacy, include of the
  libraries only the shared run-time layer, but through a seam.
- Every source file of the code (library/, legacy/, programs/, powder/,
  python/) opens with a comment: a header with its module's contract, a
  source with what it holds.
- The test folders follow the mirror rule (docs/DEVELOPING.md, "Tests"):
  each folder of tests/ and tests/python/ is named after a code folder
  (library/<f>, programs/<f>, powder/<f>, python/<f> give <f>; legacy/<m>
  gives legacy/<m>; bench), or is one of TEST_AREAS_OF_THEIR_OWN.
- With --library-includes (the build's include folders of each library
  target, "|" between them): no library target has a folder of the source
  tree among them but library/.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
HEADER_SUFFIXES = (".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]*)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s*<([^>]*)>', re.M)
CODE = ("library", "legacy", "programs", "powder", "python")

# The includes that cross from one program to another program's folder or to
# a library generation beyond the usual: (including file, included folder or
# file, why). A new crossing fails the check until it is declared here, with
# its reason.
SEAMS = [
    ("programs/tools/tessaly/tessaly_job.cpp", "powder/polvex/polvex_calibration.h",
     "Tessaly reads its detector calibration with Polvex's calibration readers (ombrix, kestrel, mantid), "
     "which it links"),
    ("programs/tarvo/tarvo_adapter.cpp", "library/",
     "the adapter that binds Tarvo's modules to the current library"),
    ("programs/tarvo/tarvo_numor_nexus.cpp", "library/",
     "Tarvo's NeXus numor reader, built into Tarvo only (TarvoLegacy reads no NeXus numor)"),
    ("programs/tarvo/tarvo_adapter_legacy.cpp", "legacy/",
     "the adapter that binds Tarvo's modules to the older generation (TarvoLegacy)"),
]


# Test folders that are not named after one code folder: (folder, what it tests).
TEST_AREAS_OF_THEIR_OWN = [
    ("tarvo_legacy", "TarvoLegacy, the second build of programs/tarvo, over the older generation"),
    ("programs", "every program of bin/ at once (tests/python/programs)"),
    ("scripts", "the scripts under tools/ (tests/python/scripts)"),
    ("docs", "the documents under docs/ against the programs (tests/python/docs)"),
]
# Folders of tests/ that hold no tests of an area.
TEST_SUPPORT_FOLDERS = ("support", "data", "fuzz", "python", "legacy")


def code_areas(root):
    """The test areas the code folders give."""
    areas = set()
    for layer in ("library", "programs", "powder", "python"):
        d = os.path.join(root, layer)
        if os.path.isdir(d):
            areas.update(x for x in os.listdir(d) if os.path.isdir(os.path.join(d, x)))
    d = os.path.join(root, "legacy")
    if os.path.isdir(d):
        areas.update("legacy/" + x for x in os.listdir(d) if os.path.isdir(os.path.join(d, x)))
    if os.path.isdir(os.path.join(root, "bench")):
        areas.add("bench")
    return areas


def check_test_areas(root):
    """Faults of the mirror rule: a test folder named after no code folder."""
    faults = []
    tests = os.path.join(root, "tests")
    if not os.path.isdir(tests):
        return faults
    known = code_areas(root) | {a for a, _ in TEST_AREAS_OF_THEIR_OWN}

    def folders(d):
        return sorted(x for x in os.listdir(d) if os.path.isdir(os.path.join(d, x)) and x != "__pycache__"
                      and not x.startswith("."))

    for base, skip in (("tests", TEST_SUPPORT_FOLDERS), ("tests/python", ("legacy",))):
        d = os.path.join(root, base)
        if not os.path.isdir(d):
            continue
        for x in folders(d):
            if x not in skip and x not in known:
                faults.append(f"test folder {base}/{x} is named after no code folder (the mirror rule, "
                              "docs/DEVELOPING.md)")
        if os.path.isdir(os.path.join(d, "legacy")):
            for m in folders(os.path.join(d, "legacy")):
                if "legacy/" + m not in known:
                    faults.append(f"test folder {base}/legacy/{m} is named after no module of legacy/")
    return faults


def program_of(path):
    """The program folder a file belongs to (programs/<p>, programs/tools/<tool>,
    powder/<p>), or None. programs/tools/joblines, the frame tools' job-line
    reader, belongs to every tool."""
    parts = path.split("/")
    if parts[0] == "powder" and len(parts) > 2:
        return "powder/" + parts[1]
    if parts[0] != "programs" or len(parts) < 3:
        return None
    if parts[1] == "tools":
        if len(parts) < 4 or parts[2] == "joblines":
            return "programs/tools"
        return "programs/tools/" + parts[2]
    return "programs/" + parts[1]


def is_seam(src_file, dst_file):
    return any(src_file == s and (dst_file == d or (d.endswith("/") and dst_file.startswith(d)))
               for s, d, _ in SEAMS)


def crossing_fault(src_file, dst_file):
    """Why an include of dst_file from src_file crosses between programs or into
    a generation no seam declares, or None."""
    if is_seam(src_file, dst_file):
        return None
    src_prog, dst_prog = program_of(src_file), program_of(dst_file)
    if src_prog and dst_prog and dst_prog != src_prog and dst_prog != "programs/tools":
        return f"a program includes another program's file; no seam of tools/check_layout.py declares it"
    if src_prog and dst_file.startswith("legacy/"):
        return "a program includes the older generation; no seam of tools/check_layout.py declares it"
    if (src_prog == "programs/tarvo" and dst_file.startswith("library/")
            and not dst_file.startswith("library/runtime/")):
        return ("a module of Tarvo's one source (both builds) includes the current library; "
                "only its adapters do (seams of tools/check_layout.py)")
    return None


def tree_files(root):
    """Every source file of the tree, as a path relative to root."""
    out = []
    for d, dirs, files in os.walk(root):
        rel = os.path.relpath(d, root)
        if rel == ".":
            # build folders and the repository's own data are not sources
            dirs[:] = [x for x in dirs if not (x.startswith("build") or x.startswith("."))]
        for f in files:
            if f.endswith(SOURCE_SUFFIXES):
                out.append(os.path.normpath(os.path.join(rel, f)))
    return sorted(out)


def folder_of(path):
    """The layer folder a file belongs to: library/<x>, legacy/<x>, or its top folder."""
    parts = path.split(os.sep)
    if parts[0] in ("library", "legacy") and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0]


def resolve(root, name):
    """The files an include name can mean, from the two roots."""
    hits = []
    for base in ("library", ""):
        p = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, p)):
            hits.append(p)
    return hits


def find_loops(edges):
    """Folder loops of a directed graph {a: {b, ...}}, each as a list a -> ... -> a."""
    loops, state, stack = [], {}, []

    def visit(a):
        state[a] = 1
        stack.append(a)
        for b in sorted(edges.get(a, ())):
            if state.get(b) == 1:
                loops.append(stack[stack.index(b):] + [b])
            elif b not in state:
                visit(b)
        stack.pop()
        state[a] = 2

    for a in sorted(edges):
        if a not in state:
            visit(a)
    return loops


def check(root):
    faults = []
    files = tree_files(root)
    seen = {}
    for p in files:
        if p.endswith(HEADER_SUFFIXES):
            seen.setdefault(os.path.basename(p), []).append(p)
    for name, paths in sorted(seen.items()):
        if len(paths) > 1:
            faults.append(f"header name {name} is used twice: {', '.join(paths)}")

    edges = {}
    for p in files:
        with open(os.path.join(root, p), encoding="utf-8", errors="replace") as f:
            text = f.read()
        src = folder_of(p)
        if p.split(os.sep)[0] in CODE:
            first = next((l.strip() for l in text.splitlines() if l.strip()), "")
            if not first.startswith(("//", "/*")):
                faults.append(f"{p}: opens with no comment (a header opens with its contract, a source with "
                              "what it holds)")
        for m in ANGLED.finditer(text):
            if resolve(root, m.group(1)):
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f'{p}:{line}: #include <{m.group(1)}> names a file of the tree; quote it')
        for m in INCLUDE.finditer(text):
            name = m.group(1)
            line = text.count("\n", 0, m.start()) + 1
            where = f"{p}:{line}"
            if "/" not in name:
                faults.append(f'{where}: #include "{name}" names no folder')
                continue
            if name.startswith(("./", "../")) or "/../" in name or "/./" in name:
                faults.append(f'{where}: #include "{name}" is relative; name it from its root')
                continue
            hits = resolve(root, name)
            if not hits:
                faults.append(f'{where}: #include "{name}" names no file of the tree')
                continue
            if len(hits) > 1:
                faults.append(f'{where}: #include "{name}" can mean {" and ".join(hits)}')
                continue
            dst = folder_of(hits[0])
            crossing = crossing_fault(p, hits[0])
            if crossing:
                faults.append(f'{where}: #include "{name}": {crossing}')
            if src.startswith("legacy/") and dst.startswith("library/") and dst != "library/runtime":
                faults.append(f'{where}: the older generation includes the current library ("{name}")')
            if src.startswith("legacy/") and not dst.startswith(("legacy/", "library/")):
                faults.append(f'{where}: the older generation includes a file outside it ("{name}")')
            if src.split("/")[0] in CODE and dst in ("tests", "bench"):
                faults.append(f'{where}: the code includes a file of the {dst} ("{name}")')
            if src.startswith("library/") and not dst.startswith("library/"):
                faults.append(f'{where}: the library includes a file outside it ("{name}")')
            if src == "library/runtime" and dst != "library/runtime":
                faults.append(f'{where}: the shared run-time layer includes "{name}"')
            if src != dst and src.split("/")[0] == dst.split("/")[0] and src.split("/")[0] in ("library", "legacy"):
                edges.setdefault(src, set()).add(dst)
    for loop in find_loops(edges):
        faults.append("folders include each other: " + " -> ".join(loop))
    return faults


def check_library_includes(root, targets):
    """Faults of the library targets' include folders {target: [dir, ...]}:
    a folder of the source tree other than library/."""
    faults = []
    library = os.path.join(root, "library")
    for target, dirs in sorted(targets.items()):
        for d in dirs:
            d = os.path.normpath(os.path.join(root, d))
            inside = os.path.commonpath([root, d]) == root
            if inside and d != library:
                faults.append(f"library target {target} has the include folder {d} beside library/")
    return faults


def main():
    parser = argparse.ArgumentParser(description="Checks the source layout.")
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--library-includes", nargs="*", default=[], metavar="TARGET=DIR|DIR")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    targets = {}
    for spec in args.library_includes:
        name, _, dirs = spec.partition("=")
        targets[name] = [d for d in dirs.split("|") if d]
    faults = check(root) + check_test_areas(root) + check_library_includes(root, targets)
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} layout fault(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
