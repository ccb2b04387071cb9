"""The tests whose outcome depends on the user who runs them (privilege.py,
tests/support/privilege.h). A test that needs a namespace gets it, as root
and as an ordinary user alike (a host name of its own, a tmpfs gone with
the namespace), or is skipped with the privilege it lacks and the system's
reason where the system refuses it: the test seam
VTLO_TEST_REFUSE_NAMESPACES, or a real refusal (no_namespaces.py). A test
that uses the helper without the mark privileged fails. The mark, which CI's
run as an ordinary user selects, is on every test of the folders that
conftest.py gives it to, and the CTest label of the same name on every test
of a C++ program that includes the helper."""
import os
import pathlib
import re
import subprocess
import xml.etree.ElementTree as ET

import pytest

import privilege
from conftest import PRIVILEGED_FOLDERS, SOURCE_DIR, ctest_tests

pytestmark = pytest.mark.privileged

SAMPLE = '''
import os
import socket
import subprocess

import pytest

import privilege


def mounted(where):
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(where)], check=True)
    (where / "f").write_text("on the tmpfs")
    st = os.statvfs(where)
    return st.f_blocks * st.f_frsize, (where / "f").read_text()


@pytest.mark.privileged
def test_host_name():
    res = subprocess.run(privilege.namespace_command("uts") + ["sh", "-c", "hostname elsewhere && hostname"],
                         capture_output=True, text=True)
    assert (res.returncode, res.stdout) == (0, "elsewhere\\n"), res.stderr
    assert socket.gethostname() != "elsewhere"


@pytest.mark.privileged
def test_mount(tmp_path):
    assert privilege.call_in_namespaces(["mount"], mounted, tmp_path) == (1 << 20, "on the tmpfs")
    assert list(tmp_path.iterdir()) == []


def test_unmarked():
    privilege.permissions_bind()
'''

UTS = "a host name of its own (a UTS namespace)"
MOUNT = "mounts of its own (a mount namespace)"
UNMARKED = ("test_sample.py::test_unmarked uses privilege.permissions_bind but carries no @pytest.mark.privileged: "
            "mark it, so that CI runs it as an ordinary user too")


def run_sample(tmp_path, wrapper=(), env_more=None):
    """{test name: (outcome, its message)} of a pytest run of SAMPLE, with
    the suite's conftest.py and pytest.ini."""
    (tmp_path / "test_sample.py").write_text(SAMPLE)
    report = tmp_path / "report.xml"
    env = dict(os.environ)
    env.pop(privilege.REFUSE, None)
    env.update(PYTHONPATH=str(SOURCE_DIR / "tests" / "python"), **(env_more or {}))
    res = subprocess.run([*wrapper, "/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                          "-p", "conftest", "-c", str(SOURCE_DIR / "pytest.ini"), "--rootdir", str(tmp_path),
                          f"--junitxml={report}", f"--basetemp={tmp_path / 'base'}", str(tmp_path / "test_sample.py")],
                         cwd=tmp_path, capture_output=True, text=True, env=env, timeout=300)
    assert report.exists(), res.stdout + res.stderr
    got = {}
    for case in ET.parse(report).getroot().iter("testcase"):
        kids = [k for k in case if k.tag in ("failure", "error", "skipped")]
        got[case.get("name")] = (kids[0].tag, kids[0].get("message")) if kids else ("passed", None)
    return got, res


def test_namespaces_are_given(tmp_path):
    privilege.namespace_command("uts")
    privilege.namespace_command("mount")
    got, res = run_sample(tmp_path)
    assert got["test_host_name"] == ("passed", None), res.stdout
    assert got["test_mount"] == ("passed", None), res.stdout
    assert got["test_unmarked"][0] == "failure" and UNMARKED in got["test_unmarked"][1], res.stdout


def refusal(kind, prefix, why):
    how = "" if os.geteuid() == 0 else ", which an ordinary user takes through a user namespace"
    return f"needs {kind}{how}: refused here ({' '.join(prefix)}: {why})"


@pytest.mark.parametrize("how", ["test seam", "system"])
def test_refused_namespaces_skip_with_their_reason(tmp_path, how):
    if how == "test seam":
        got, res = run_sample(tmp_path, env_more={privilege.REFUSE: "1"})
        why = f"refused by the test seam {privilege.REFUSE}"
    else:
        got, res = run_sample(tmp_path, wrapper=["/usr/bin/python3", str(SOURCE_DIR / "tests/python/no_namespaces.py")])
        why = "unshare: unshare failed: Operation not permitted"
    user = [] if os.geteuid() == 0 else ["-r"]
    assert got["test_host_name"] == ("skipped", refusal(UTS, ["unshare", *user, "--uts"], why)), res.stdout
    assert got["test_mount"] == ("skipped", refusal(MOUNT, ["unshare", *user, "--mount", "--propagation", "private"],
                                                    why)), res.stdout
    assert got["test_unmarked"][0] == "failure" and UNMARKED in got["test_unmarked"][1], res.stdout
    # the run itself passes: a skip is no failure
    assert re.search(r"\b1 failed, 2 skipped\b", res.stdout), res.stdout


def test_the_folders_of_the_mark_carry_it():
    """Chosen by marks, no test of those folders is left without it."""
    res = subprocess.run(["/usr/bin/python3", "-m", "pytest", "--collect-only", "-q", "-p", "no:cacheprovider",
                          "-m", "not privileged", *map(str, PRIVILEGED_FOLDERS)],
                         cwd=SOURCE_DIR, capture_output=True, text=True, timeout=300)
    assert res.returncode == 5, res.stdout[-3000:] + res.stderr[-3000:]
    assert re.search(r"^no tests collected \(\d+ deselected\)", res.stdout, re.M), res.stdout[-3000:]


def test_cpp_programs_of_the_helper_carry_the_label():
    labelled, programs = set(), set()
    for t in ctest_tests():
        program = pathlib.Path(t["command"][0]).name
        programs.add(program)
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        if "privileged" in props.get("LABELS", []):
            labelled.add(program)
    tests = SOURCE_DIR / "tests"
    including = set()
    for src in [*tests.glob("*/*_test.cpp"), *tests.glob("legacy/*/*_test.cpp")]:
        area = "legacy" if src.parent.parent.name == "legacy" else src.parent.name
        if re.search(r'^#include "tests/support/privilege\.h"', src.read_text(), re.M):
            including.add(f"{area}_{src.stem}")
    assert {"ombrix_ombrix_library_test", "foundation_files_test"} <= including
    assert including <= programs
    assert labelled == including
