"""Tarvo's ellipse files, Ellipsoids/<numor>_2d.elp, when the run cannot
make its folder or write into it: after a good run of the shipped example,
the run again with the folder Ellipsoids made a file, the first reflection's
ellipse file made a folder, or (for a user whom permissions bind) the folder
made one no one may write. The run stops where it fails with exit status 1
and one line in the form of every failed write (the file, the system's
reason, and that none of the results of this run was put in place), the
last line it says: no ending lines as if it went on. The results are the
last good run's byte for byte, nothing is left hidden, and a run once the
cause is gone puts its results in place. TarvoLegacy, the same program on
the older generation, writes no ellipse files and goes on."""
import shutil
import sys

import pytest

import privilege
from conftest import SOURCE_DIR
from program_runs import files_of, hidden, run, run_ok, tarvo_legacy_example

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import tarvo  # noqa: E402

NONE = "; none of the results of this run was put in place"
RESULTS = ["r.col", "r.qev", "r.flg", "r.fly", "r.ubm", "r.ell", "r.lib", "r.msk"]
FIRST = "Ellipsoids/001004_2d.elp"  # the first reflection the example models


def folder_a_file(d):
    shutil.rmtree(d / "Ellipsoids")
    (d / "Ellipsoids").write_text("")


def file_a_folder(d):
    (d / FIRST).unlink()
    (d / FIRST).mkdir()


def folder_no_one_may_write(d):
    for f in (d / "Ellipsoids").iterdir():
        f.unlink()
    (d / "Ellipsoids").chmod(0o555)


# case -> (what spoils the folder, the line, whether file permissions must
# bind the user for the run to fail, what takes the cause away)
CASES = {
    "Ellipsoids a file": (folder_a_file, f" => Cannot make the folder Ellipsoids: it is not a folder{NONE}", False,
                          lambda d: (d / "Ellipsoids").unlink()),
    "the first ellipse file a folder": (file_a_folder, f" => Error writing {FIRST}: Is a directory{NONE}", False,
                                        lambda d: (d / FIRST).rmdir()),
    "Ellipsoids no one may write": (folder_no_one_may_write, f" => Error writing {FIRST}: Permission denied{NONE}",
                                    True, lambda d: (d / "Ellipsoids").chmod(0o755)),
}


@pytest.fixture(scope="module")
def last_good(tmp_path_factory):
    """The example's folder after its good run."""
    d = tmp_path_factory.mktemp("tarvo")
    tarvo.make(d)
    run_ok("Tarvo", d, ["r"])
    assert (d / FIRST).is_file()
    return d


@pytest.mark.privileged
@pytest.mark.parametrize("case", list(CASES))
def test_a_run_that_cannot_write_its_ellipse_files_stops_in_the_failure_form(tmp_path, last_good, case):
    spoil, line, needs_binding, mend = CASES[case]
    d = tmp_path / "run"
    shutil.copytree(last_good, d)
    spoil(d)
    before = files_of(d)
    rc, out = run("Tarvo", d, ["r"])
    if needs_binding and not privilege.permissions_bind():
        # root writes where no one may: the run goes on and puts its results in place
        assert rc == 0, out[-3000:]
        assert (d / FIRST).is_file()
        return
    assert rc == 1, out[-3000:]
    lines = out.rstrip("\n").splitlines()
    assert lines[-1] == line, out[-3000:]
    assert [x for x in lines if NONE in x] == [line]
    assert not any("Cpu-Time" in x for x in lines), out[-3000:]
    assert {f: files_of(d)[f] for f in RESULTS} == {f: before[f] for f in RESULTS}
    assert hidden(d) == []
    # the cause gone, the next run puts its results in place
    mend(d)
    rc, out = run("Tarvo", d, ["r"])
    assert rc == 0, out[-3000:]
    assert (d / FIRST).is_file()
    now = files_of(d)["r.col"]
    assert now.startswith(before["r.col"]) and len(now) > len(before["r.col"])


def test_tarvo_legacy_writes_no_ellipse_files_and_goes_on(tmp_path):
    d = tmp_path / "run"
    d.mkdir()
    tarvo_legacy_example(d)
    (d / "Ellipsoids").write_text("")
    rc, out = run("TarvoLegacy", d, ["r"])
    assert rc == 0, out[-3000:]
    assert (d / "Ellipsoids").read_text() == ""
