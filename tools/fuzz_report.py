#!/usr/bin/python3
"""Tells in one line what a fuzz target's log reports, and where in the
suite: the kind of finding and the top frame of its stack that lies in the
repository, so that a report from outside the suite (the C library, the
sanitizer's run-time, libFuzzer) is told apart at once.

Usage: /usr/bin/python3 tools/fuzz_report.py ROOT LOG [STATUS]
STATUS is the target's exit status as the shell gives it (128 + N for a
process ended by signal N): a log with no report of a target ended by a
signal says which. Prints, for example,
  leak of 184 byte(s) in 2 allocation(s); no frame of the suite in its stack; input kept: build-fuzz/fuzz-run/artifacts/t/leak-3f2a
  heap-buffer-overflow; top frame of the suite: vtlo_legacy::Legacy_Read_Xsym (legacy/foo/bar.cpp:12); no input kept

The input kept is the one libFuzzer says it wrote ("Test unit written to
PATH"), named from ROOT when it lies there; a finding whose input was not
written (its target ended before libFuzzer could write it) says so, since it
cannot be replayed.

The kind is read from the report's SUMMARY line (with the message of an
undefined behaviour's "runtime error" line), or from its first ERROR line
when it has none. A frame is the suite's when its source file lies in
ROOT (the paths are compared as real paths, so build-fuzz/../legacy/x.cpp is
legacy/x.cpp); frames with a module and no source file (the sanitizer's
run-time in the fuzz program itself, libraries without debug information)
and frames in headers outside ROOT (the standard library) are not. A leak
report names the first frame of the suite in any of its allocation stacks,
in the report's order; any other report, the first frame of the suite in its
first stack (the access, the signal or the call that went wrong). The
script never fails on an odd log: it says what it could not find.
"""
import os
import re
import signal
import sys

FRAME = re.compile(r"^\s*#(\d+)\s+0x[0-9a-fA-F]+\s*(.*)$")
BUILD_ID = re.compile(r"\s*\(BuildId: [0-9a-fA-F]+\)\s*$")
MODULE_LOCATION = re.compile(r"^\((.+)\+0x[0-9a-fA-F]+\)$")
SOURCE_LOCATION = re.compile(r"^(.+?):(\d+)(?::\d+)?$")
SUMMARY = re.compile(r"^SUMMARY: [A-Za-z]+: (.*)$")
ERROR = re.compile(r"ERROR: [A-Za-z]+: (.*)$")
LEAKED = re.compile(r"^(\d+) byte\(s\) leaked in (\d+) allocation\(s\)")
KEPT = re.compile(r"Test unit written to (\S.*?)\s*$")
TRAILING_QUALIFIERS = re.compile(r"(\s+(const|volatile|&|&&|noexcept))+$")


def parse_frame(line):
    """(function, source file or None, line or None) of one stack line, or
    None when the line is no frame."""
    m = FRAME.match(line)
    if not m:
        return None
    rest = BUILD_ID.sub("", m.group(2)).strip()
    function = ""
    if rest.startswith("in "):
        rest = rest[3:]
        head, _, last = rest.rpartition(" ")
        if MODULE_LOCATION.match(last) or SOURCE_LOCATION.match(last):
            function, rest = head, last
        else:
            function, rest = rest, ""
    s = SOURCE_LOCATION.match(rest)
    if s and not MODULE_LOCATION.match(rest):
        return function, s.group(1), int(s.group(2))
    return function, None, None


def stacks(lines):
    """The report's stacks in order, each a list of parsed frames."""
    found, current = [], []
    for line in lines:
        frame = parse_frame(line)
        if frame is not None:
            current.append(frame)
        elif current:
            found.append(current)
            current = []
    if current:
        found.append(current)
    return found


def short_function(name):
    """The function's name without its argument list ("ns::f(int) const"
    gives "ns::f", "ns::C::operator()(int)" gives "ns::C::operator()")."""
    s = TRAILING_QUALIFIERS.sub("", name.strip())
    if not s.endswith(")"):
        return s
    depth = 0
    for k in range(len(s) - 1, -1, -1):
        if s[k] == ")":
            depth += 1
        elif s[k] == "(":
            depth -= 1
            if depth == 0:
                return s[:k] if k > 0 else s
    return s


def in_root(root, path):
    real = os.path.realpath(path)
    return os.path.commonpath([root, real]) == root


def suite_frame(root, frames):
    for function, path, line in frames:
        if path is not None and os.path.isabs(path) and in_root(root, path):
            return f"{short_function(function) or '?'} ({os.path.relpath(os.path.realpath(path), root)}:{line})"
    return None


def kind(lines):
    for line in lines:
        m = SUMMARY.match(line.strip())
        if m:
            text = m.group(1).strip()
            leak = LEAKED.match(text)
            if leak:
                return f"leak of {leak.group(1)} byte(s) in {leak.group(2)} allocation(s)"
            words = []
            for word in text.split():
                if word.startswith(("/", "(")) or word == "in" or SOURCE_LOCATION.match(word):
                    break
                words.append(word)
            what = " ".join(words) or "sanitizer report"
            for other in lines:
                if "runtime error: " in other:
                    message = other.split("runtime error: ", 1)[1].split(":")[0].strip()
                    return f"{what} ({message[:60]})"
            return what
    for line in lines:
        m = ERROR.search(line)
        if m:
            return m.group(1).strip()
    return None


def signal_name(status):
    """The name of the signal that ended a target of this exit status, or
    None."""
    if status is None or not 128 < status < 256:
        return None
    try:
        return signal.Signals(status - 128).name
    except ValueError:
        return f"signal {status - 128}"


def kept_input(root, lines):
    """What the line says of the input libFuzzer kept: the last one it wrote,
    named from ROOT when it lies there."""
    kept = None
    for line in lines:
        m = KEPT.search(line)
        if m:
            kept = m.group(1)
    if kept is None:
        return "no input kept"
    if os.path.isabs(kept) and in_root(root, kept):
        kept = os.path.relpath(os.path.realpath(kept), root)
    return f"input kept: {kept}"


def describe(root, text, status=None):
    root = os.path.realpath(root)
    lines = text.splitlines()
    return f"{finding(root, lines, status)}; {kept_input(root, lines)}"


def finding(root, lines, status):
    what = kind(lines)
    if what is None:
        sig = signal_name(status)
        if sig is not None:
            return f"ended by {sig}, no sanitizer report in the log"
        return "no sanitizer report in the log"
    start = 0
    for k, line in enumerate(lines):
        if ERROR.search(line) or "runtime error:" in line:
            start = k
            break
    found = stacks(lines[start:])
    if not found:
        return f"{what}; no stack in the report"
    looked = found if what.startswith("leak of ") else found[:1]
    for frames in looked:
        frame = suite_frame(root, frames)
        if frame is not None:
            return f"{what}; top frame of the suite: {frame}"
    if not any(path for frames in looked for _, path, _ in frames):
        return f"{what}; its stack has no source file (not symbolized?)"
    return f"{what}; no frame of the suite in its stack"


def main(argv):
    if len(argv) not in (3, 4):
        print("usage: fuzz_report.py ROOT LOG [STATUS]", file=sys.stderr)
        return 2
    status = int(argv[3]) if len(argv) == 4 and argv[3].isdigit() else None
    try:
        with open(argv[2], encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError as e:
        print(f"log not read: {e.strerror}")
        return 0
    print(describe(argv[1], text, status))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
