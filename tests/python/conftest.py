"""Shared fixtures of the Python tests.

The tests run under Debian's /usr/bin/python3 (numpy, h5py, gemmi, spglib,
cctbx). VTLO_BUILD_DIR names the CMake build folder (default: build/ beside
the sources); the small programs the tests drive are in its test-tools/.
"""
import os
import pathlib
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]


def build_dir() -> pathlib.Path:
    return pathlib.Path(os.environ.get("VTLO_BUILD_DIR", SOURCE_DIR / "build"))


@pytest.fixture(scope="session")
def build():
    return build_dir()


def run_tool(name, *args, input_text=None, check=True):
    """Runs one of the test-tools programs and returns its standard output."""
    exe = build_dir() / "test-tools" / name
    if not exe.exists():
        pytest.fail(f"test tool {exe} was not built")
    res = subprocess.run([str(exe), *map(str, args)], input=input_text,
                         capture_output=True, text=True, check=False)
    if check and res.returncode != 0:
        pytest.fail(f"{name} exited {res.returncode}: {res.stderr}")
    return res.stdout


@pytest.fixture(scope="session")
def tool():
    return run_tool
