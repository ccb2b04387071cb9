"""The README's commands and example jobs as a newcomer takes them: its
"Commands" open with the set-up script and every command they name is a
script of the tree that runs as written; a job the README gives as a
program's example job is that example's job file, line for line."""
import os
import pathlib
import re
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import readme  # noqa: E402

README = SOURCE_DIR / "README.md"


def section(title):
    text = README.read_text()
    start = text.index(f"\n## {title}\n")
    end = text.find("\n## ", start + 1)
    return text[start:end if end > 0 else len(text)]


def commands():
    """The scripts named in the "Commands" section, in order: the first
    word of every backticked command that names a file of the tree."""
    names = []
    for m in re.finditer(r"`((?:tools|\.ci)/[^`\s]+)[^`]*`", section("Commands")):
        if m.group(1) not in names:
            names.append(m.group(1))
    return names


def tracked_executable(path):
    out = subprocess.run(["git", "-C", str(SOURCE_DIR), "ls-files", "-s", path], capture_output=True,
                         text=True).stdout.split()
    return bool(out) and out[0] == "100755"


def test_commands_open_with_the_setup_script():
    first = section("Commands").split("\n- ", 1)[1]
    assert first.startswith("Set-up: `tools/setup.sh`"), first[:80]
    assert commands()[0] == "tools/setup.sh"
    # a user who starts with cmake meets it in the build commands too
    build = section("Running the programs").split("Build once", 1)[1].split("\n\n", 2)[1]
    assert build.splitlines()[0].strip() == "tools/setup.sh", build


def test_every_command_is_a_script_of_a_fresh_clone():
    """A fresh clone has what git tracks: each command the section names is
    tracked, executable, starts with its interpreter line, and what it runs
    first is the set-up (so it works on a machine that was never set up)."""
    names = commands()
    assert {"tools/setup.sh", "tools/example.sh", "tools/test.sh", "tools/fuzz.sh", "tools/bench.sh",
            ".ci/run"} <= set(names), names
    for name in names:
        path = SOURCE_DIR / name
        assert path.is_file(), name
        assert tracked_executable(name), f"{name} is not tracked as an executable file"
        assert path.read_text().startswith("#!"), f"{name} has no interpreter line"
        if name not in ("tools/setup.sh", ".ci/run"):
            assert "tools/setup.sh" in path.read_text(), f"{name} does not run the set-up"


def test_setup_script_on_a_machine_that_is_set_up():
    """On this machine everything is installed: the script says nothing,
    installs nothing and ends 0, whoever runs it."""
    res = subprocess.run(["bash", str(SOURCE_DIR / "tools/setup.sh")], capture_output=True, text=True,
                         timeout=120)
    assert res.returncode == 0 and res.stdout == "", res.stdout + res.stderr


def readme_jobs():
    return re.findall(r"^<!-- job: (\S+) (\S+) -->$", README.read_text(), re.M)


def test_readme_names_the_example_jobs():
    assert {p for p, _ in readme_jobs()} == {"Tarvo", "TarvoLegacy", "Tunor", "Ortel"}


@pytest.mark.parametrize("program,name", readme_jobs())
def test_readme_job_is_the_example_job(tmp_path, program, name):
    env = dict(os.environ, PYTHONPATH=f"{SOURCE_DIR / 'tools'}:{SOURCE_DIR / 'tests' / 'ombrix'}")
    folder = tmp_path / program
    folder.mkdir()
    res = subprocess.run(["/usr/bin/python3", "-m", "example_kit", "make", program, str(folder)],
                         capture_output=True, text=True, env=env, timeout=300)
    assert res.returncode == 0, res.stdout + res.stderr
    written = (folder / name).read_text().rstrip("\n") + "\n"
    assert readme.block(f"<!-- job: {program} {name} -->") == written
