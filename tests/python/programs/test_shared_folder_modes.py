"""The modes of what a run makes in a folder, whoever runs it: under the
mask 022 (Debian's default, which takes the group's write away), every
program's small job (the table of test_outputs_full_disk.py, which holds
every file each program writes) run twice in a folder of mode 2775 (a
group's, setgid), 0777 or 0755. Every file and folder the runs made is
writable for the users the folder lets write, exactly: its group's and the
others' bits are the folder's (read and write for a file, all three for a
folder), so that in a group's folder a later run of another member never
fails on what these runs made, and in a folder no one else may write
nothing is opened to them. The runs of two real users are
test_shared_folder_runs.py's; this one holds the rule for every user."""
import os
import stat

import pytest

from program_runs import run
from test_outputs_full_disk import CASES

FOLDER_MODES = [0o2775, 0o777, 0o755]
WRITERS = sorted(name for name in CASES if CASES[name]["written"])


def under_mask_022():
    os.umask(0o022)


def made_since(d, before):
    """(name, mode) of every file and folder under d that is not in before,
    links left out (their modes are not theirs)."""
    out = {}
    for p in d.rglob("*"):
        name = str(p.relative_to(d))
        if name in before or p.is_symlink():
            continue
        out[name] = os.lstat(p).st_mode
    return out


def not_as_the_folder(made, folder_mode):
    """The files and folders whose group and other bits are not those the
    folder gives: rw of them for a file, rwx for a folder."""
    wrong = []
    for name, mode in sorted(made.items()):
        bits = 0o077 if stat.S_ISDIR(mode) else 0o066
        if mode & bits != folder_mode & bits:
            wrong.append(f"{name} {oct(stat.S_IMODE(mode))}")
    return wrong


@pytest.mark.parametrize("folder_mode", FOLDER_MODES, ids=[oct(m) for m in FOLDER_MODES])
@pytest.mark.parametrize("name", WRITERS)
def test_what_a_run_makes_is_writable_as_its_folder(tmp_path, name, folder_mode):
    c = CASES[name]
    d = tmp_path / "shared"
    d.mkdir()
    args = c["job"](d)
    d.chmod(folder_mode)
    assert stat.S_IMODE(d.stat().st_mode) == folder_mode
    before = {str(p.relative_to(d)) for p in d.rglob("*")}
    made = {}
    for k in range(2):  # the second replaces and appends to what the first made
        rc, out = run(c["program"], d, args, preexec_fn=under_mask_022)
        assert rc == 0, f"run {k + 1}: {out[-3000:]}"
        made = made_since(d, before)
        assert set(c["written"]) <= set(made), sorted(made)
        assert not_as_the_folder(made, folder_mode) == [], f"after run {k + 1}"
    if folder_mode & stat.S_ISGID:
        # the kernel's setgid rule, kept by what the runs changed
        folders = [n for n, m in made.items() if stat.S_ISDIR(m)]
        assert all(made[n] & stat.S_ISGID for n in folders), folders

