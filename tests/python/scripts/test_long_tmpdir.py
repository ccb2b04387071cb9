"""tools/long_tmpdir.sh, the long temporary folder CI runs two passes in:
the folder it prints is there, has the asked length to the character, is
made of plausible names below the given parent, and bad arguments are
refused with a line saying why."""
import os
import subprocess

import pytest

from conftest import SOURCE_DIR

SCRIPT = SOURCE_DIR / "tools" / "long_tmpdir.sh"


def run(*args):
    return subprocess.run(["bash", str(SCRIPT), *map(str, args)], capture_output=True, text=True, timeout=60)


@pytest.mark.parametrize("more", [2, 3, 51, 52, 53, 54, 200, 1000])
def test_the_folder_has_the_length_asked(tmp_path, more):
    parent = tmp_path / "p"
    parent.mkdir()
    length = len(str(parent)) + more
    res = run(parent, length)
    assert res.returncode == 0 and res.stderr == "", res.stderr
    path = res.stdout.strip()
    assert res.stdout == path + "\n"
    assert len(path) == length
    assert os.path.isdir(path) and path.startswith(str(parent) + "/")
    # every folder a plausible name (50 characters, the last one up to 51),
    # far below the system's 255
    assert all(0 < len(part) <= 51 for part in path[len(str(parent)) + 1:].split("/")), path
    # a second call gives the same folder, there already
    assert run(parent, length).stdout == res.stdout


def test_the_length_is_200_unless_given(tmp_path):
    res = run(tmp_path)
    assert res.returncode == 0, res.stderr
    assert res.stdout == run(tmp_path, 200).stdout
    assert len(res.stdout.strip()) == max(200, len(str(tmp_path)))


def test_a_parent_as_long_or_longer_is_the_folder(tmp_path):
    parent = tmp_path / ("q" * 100)
    parent.mkdir()
    # one character more would be a "/" alone: no folder is made either
    for length in (len(str(parent)) + 1, len(str(parent)), len(str(parent)) - 10):
        res = run(parent, length)
        assert (res.returncode, res.stdout) == (0, f"{parent}\n"), res.stderr


@pytest.mark.parametrize("args, rc, message", [
    ((), 2, "usage: tools/long_tmpdir.sh PARENT [LENGTH]"),
    (("{tmp}", 200, "x"), 2, "usage: tools/long_tmpdir.sh PARENT [LENGTH]"),
    (("{tmp}", "2x"), 2, "long_tmpdir: LENGTH must be a number of characters, not '2x'"),
    (("{tmp}", ""), 2, "long_tmpdir: LENGTH must be a number of characters, not ''"),
    (("{tmp}/none",), 1, "long_tmpdir: {tmp}/none is not a folder"),
])
def test_bad_arguments_are_refused(tmp_path, args, rc, message):
    args = [str(a).format(tmp=tmp_path) for a in args]
    res = run(*args)
    assert (res.returncode, res.stdout, res.stderr) == (rc, "", message.format(tmp=tmp_path) + "\n")
    assert not (tmp_path / "none").exists()
