"""Shared fixtures of the Python tests.

The tests run under Debian's /usr/bin/python3 (numpy, h5py, gemmi, spglib,
cctbx). VTLO_BUILD_DIR names the CMake build folder (default: build/ beside
the sources); the small programs the tests drive are in its test-tools/.
"""
import os
import pathlib
import subprocess
import sys

import pytest

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]


def build_dir() -> pathlib.Path:
    return pathlib.Path(os.environ.get("VTLO_BUILD_DIR", SOURCE_DIR / "build"))


# The extension modules of the build (python/) and the test-only ones
# (test-modules/) come first on the import path.
for _sub in ("test-modules", "python"):
    sys.path.insert(0, str(build_dir() / _sub))


def tool_env():
    """The environment of a test tool. In the sanitizer pass the interpreter
    runs with the ASan runtime preloaded and leak detection off; the tools,
    built with the sanitizers themselves, get neither."""
    env = dict(os.environ)
    if "VTLO_TOOLS_ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = env["VTLO_TOOLS_ASAN_OPTIONS"]
        env.pop("LD_PRELOAD", None)
    return env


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
