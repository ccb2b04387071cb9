"""Shared fixtures of the Python tests.

The tests run under Debian's /usr/bin/python3 (numpy, h5py, gemmi, spglib,
cctbx). VTLO_BUILD_DIR names the CMake build folder (default: build/ beside
the sources); the small programs the tests drive are in its test-tools/.
"""
import fcntl
import gc
import json
import os
import pathlib
import pickle
import shutil
import subprocess
import sys

import pytest

import privilege

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]


def build_dir() -> pathlib.Path:
    return pathlib.Path(os.environ.get("VTLO_BUILD_DIR", SOURCE_DIR / "build"))


# The extension modules of the build (python/) and the test-only ones
# (test-modules/) come first on the import path.
for _sub in ("test-modules", "python"):
    sys.path.insert(0, str(build_dir() / _sub))

# The tests lie in one folder per area of the code (tests/python/symmetry,
# tests/python/legacy/io_formats, ...) and the helpers they share here. Every
# one of those folders is on the import path, so that a test module can use
# the helpers of another area's module whatever order they are collected in.
_HERE = pathlib.Path(__file__).resolve().parent
for _dir in sorted(d for d in _HERE.rglob("*") if d.is_dir() and d.name != "__pycache__"):
    if str(_dir) not in sys.path:
        sys.path.append(str(_dir))


def tool_env():
    """The environment of a test tool. In the sanitizer pass the interpreter
    runs with the ASan runtime preloaded and leak detection off; the tools,
    built with the sanitizers themselves, get neither."""
    env = dict(os.environ)
    if "VTLO_TOOLS_ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = env["VTLO_TOOLS_ASAN_OPTIONS"]
        env.pop("LD_PRELOAD", None)
    return env


def sanitized():
    """True when the build under test is the sanitizer build."""
    cache = build_dir() / "CMakeCache.txt"
    return cache.exists() and "VTLO_SANITIZE:BOOL=ON" in cache.read_text()


def module_env():
    """The environment of a separate Debian interpreter that imports the
    build's extension modules (their folder on PYTHONPATH). Under the
    sanitizers that interpreter, itself uninstrumented, loads an instrumented
    module only with the ASan runtime preloaded; its own allocations at exit
    are no leaks of ours, so leak detection is off for it."""
    env = tool_env()
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [str(build_dir() / "python"), env.get("PYTHONPATH")]))
    if sanitized():
        rt = subprocess.run(["g++", "-print-file-name=libasan.so"], capture_output=True, text=True).stdout.strip()
        env.update(LD_PRELOAD=rt, ASAN_OPTIONS="detect_leaks=0:abort_on_error=0")
    return env


def assert_memory_flat(run, calls):
    """Runs run(calls // 10), then run(calls) twice. A leak grows the process
    in each of the two spans, while memory it takes once (an allocator's
    arena, a library's cache; a test shares its process with others) grows
    one of them. Python's allocated blocks must grow by less than 1000 in one
    span, and so must the resident size by less than 1 MB outside an
    interpreter with the ASan runtime preloaded (it keeps freed memory in
    quarantine)."""
    def rss():
        with open("/proc/self/statm") as f:
            return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

    run(calls // 10)
    gc.collect()
    seen = [(sys.getallocatedblocks(), rss())]
    for _ in range(2):
        run(calls)
        gc.collect()
        seen.append((sys.getallocatedblocks(), rss()))
    (b0, r0), (b1, r1), (b2, r2) = seen
    assert min(b1 - b0, b2 - b1) < 1000, seen
    if "LD_PRELOAD" not in os.environ:
        assert min(r1 - r0, r2 - r1) < 1 << 20, seen


@pytest.fixture(scope="session")
def build():
    return build_dir()


def run_tool(name, *args, input_text=None, check=True):
    """Runs one of the test-tools programs and returns its standard output."""
    exe = build_dir() / "test-tools" / name
    if not exe.exists():
        pytest.fail(f"test tool {exe} was not built")
    res = subprocess.run([str(exe), *map(str, args)], input=input_text,
                         capture_output=True, text=True, check=False,
                         env=tool_env())
    if check and res.returncode != 0:
        pytest.fail(f"{name} exited {res.returncode}: {res.stderr}")
    return res.stdout


@pytest.fixture(scope="session")
def tool():
    return run_tool


def ctest_tests():
    """The CTest tests of the build as ctest lists them (--show-only=json-v1):
    each with its command and properties (LABELS, TIMEOUT)."""
    ctest = shutil.which("ctest")
    if ctest is None:
        pytest.fail("ctest is not installed")
    res = subprocess.run([ctest, "--test-dir", str(build_dir()), "--show-only=json-v1"], capture_output=True,
                         text=True, timeout=600)
    assert res.returncode == 0, res.stderr[-2000:]
    return json.loads(res.stdout)["tests"]


def built_meridex() -> pathlib.Path:
    """What MERIDEX names after a build: <build>/share/vantelo08, whose
    Databases/magnetic_data.txt is the older magnetic database the build
    writes from data/magnetic_data.txt."""
    folder = build_dir() / "share" / "vantelo08"
    if not (folder / "Databases" / "magnetic_data.txt").is_file():
        pytest.fail(f"the build made no older magnetic database under {folder}")
    return folder


@pytest.fixture(scope="session")
def meridex():
    """The folder of the suite's older magnetic database, for MERIDEX."""
    return built_meridex()


@pytest.fixture(scope="session")
def legacy_test_databases(tmp_path_factory):
    """The test databases of the older magnetic database reader that
    tools/make_legacy_magnetic_db.py writes (synthetic/, defects/, ...)."""
    out = tmp_path_factory.mktemp("mdb")
    subprocess.run(["/usr/bin/python3", str(SOURCE_DIR / "tools" / "make_legacy_magnetic_db.py"), str(out)],
                   check=True)
    return out


def shared_value(tmp_path_factory, name, compute):
    """compute() made once for the whole run. In a parallel run the workers
    share it: the first one to ask computes and stores it in the run's own
    temporary folder, the others wait for it and load it."""
    if not os.environ.get("PYTEST_XDIST_WORKER"):
        return compute()
    root = tmp_path_factory.getbasetemp().parent
    path = root / f"{name}.pickle"
    with open(root / f"{name}.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if path.exists():
            return pickle.loads(path.read_bytes())
        value = compute()
        part = root / f"{name}.part"
        part.write_bytes(pickle.dumps(value))
        part.replace(path)
        return value


@pytest.hookimpl(tryfirst=True)
def pytest_runtest_setup(item):
    """The test being set up is the one privilege.py checks the mark of."""
    privilege.current_item = item


# Whether a phase of the test (setup or call) failed, set as its report is made.
_FAILED = pytest.StashKey[bool]()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    if outcome.get_result().failed:
        item.stash[_FAILED] = True


@pytest.fixture(autouse=True)
def _remove_folder_of_passed_test(request):
    """A test's own temporary folder (tmp_path) is removed once it has passed
    and kept when it failed, for a look at what it wrote. Some tests write
    hundreds of megabytes of scans and results: kept, a whole run's folders
    came to over 4 GB, and a run filled a small disk."""
    folder = request.getfixturevalue("tmp_path") if "tmp_path" in request.fixturenames else None
    yield
    if folder is not None and not request.node.stash.get(_FAILED, False):
        shutil.rmtree(folder, ignore_errors=True)


def _long(item):
    return item.get_closest_marker("sweep") is not None or item.get_closest_marker("long") is not None


# The time limit of a sweep or a test marked long, as a multiple of the
# limit pytest.ini gives every other test.
LONG_TIMEOUT_FACTOR = 3


# Folders whose every test carries the mark privileged (privilege.py): the
# tests that run every program at once, which write results, records and
# locks as the user who runs them, where one user's rights are not another's.
PRIVILEGED_FOLDERS = [_HERE / "programs"]


@pytest.hookimpl(tryfirst=True)
def pytest_collection_modifyitems(config, items):
    """The tests of PRIVILEGED_FOLDERS get the mark privileged, before a
    run's -m chooses by marks. The sweeps and the tests marked long get the
    larger time limit. In a
    parallel run (pytest -n) they go first, spread over the workers: each
    worker takes its first tests as one batch of consecutive ones (a quarter
    of its share), so the long tests are dealt to the heads of those batches
    in turn. Each then starts at once on a worker of its own, and the run
    does not end waiting on one that began late. Every test still runs once;
    only the order changes."""
    for it in items:
        if any(it.path.is_relative_to(f) for f in PRIVILEGED_FOLDERS):
            it.add_marker(pytest.mark.privileged)
    limit = float(config.getini("timeout") or 0)
    for it in items:
        if limit > 0 and _long(it) and it.get_closest_marker("timeout") is None:
            it.add_marker(pytest.mark.timeout(LONG_TIMEOUT_FACTOR * limit))
    workers = int(os.environ.get("PYTEST_XDIST_WORKER_COUNT", "0"))
    if workers < 2:
        return
    long = [it for it in items if _long(it)]
    rest = [it for it in items if not _long(it)]
    batch = max(len(items) // workers // 4, 2)
    order = []
    for worker in range(workers):
        for place in range(batch):
            k = place * workers + worker
            if k < len(long):
                order.append(long[k])
            elif rest:
                order.append(rest.pop(0))
    order.extend(long[workers * batch:])
    order.extend(rest)
    items[:] = order
