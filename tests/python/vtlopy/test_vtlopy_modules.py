"""The binding layer seen from Python: a test-only extension module built
like the suite's own modules, imported under /usr/bin/python3."""
import os
import subprocess
import sys

import pytest

import vtlopy_testmod as tm
from conftest import build_dir

FUNCTIONS = {
    "pack": "pack(*args): (0, '', number of arguments)",
    "print_object": "print_object(obj, end)",
    "call_and_discard": "call_and_discard(f, args)",
    "sys_path": "sys_path(): the module search path",
    "run": "run(source, nul_terminated)",
    "err_print": "err_print()",
    "raise_padded": "raise_padded(text)",
    "start_again": "start_again()",
}


def test_module_exposes_exactly_its_functions():
    assert tm.__doc__ == "Test module of the binding layer"
    names = {n for n in dir(tm) if not n.startswith("__")}
    assert names == set(FUNCTIONS)
    for name, doc in FUNCTIONS.items():
        assert getattr(tm, name).__doc__ == doc


def test_result_tuple_and_keyword_refusal():
    assert tm.pack() == (0, "", 0)
    assert tm.pack(1, "a", None) == (0, "", 3)
    with pytest.raises(TypeError):
        tm.pack(x=1)


def test_a_table_too_small_fails_the_import():
    with pytest.raises(ImportError) as e:
        import vtlopy_badtable  # noqa: F401
    assert type(e.value) is ImportError
    assert str(e.value) == "vtlopy: Could not add method. Increase num_methods in PythonMethodTable%init"


def test_start_up_inside_the_interpreter_leaves_it_running():
    assert tm.start_again() == (0, True)
    assert tm.pack(1) == (0, "", 1)


def test_print_object(capfd):
    assert tm.print_object("hello", "") == 0
    assert tm.print_object([1, 2], None) == 0
    out, _ = capfd.readouterr()
    assert out == "hello[1, 2]\n"


def test_err_print_with_nothing_pending_prints_nothing(capfd):
    tm.err_print()
    out, err = capfd.readouterr()
    assert out == "" and err == ""


def test_call_and_discard_releases_the_result():
    calls = []
    token = object()

    def f(*a):
        calls.append(a)
        return token

    before = sys.getrefcount(token)
    assert tm.call_and_discard(f, None) == 0
    assert tm.call_and_discard(f, (1, 2)) == 0
    assert calls == [(), (1, 2)]
    assert sys.getrefcount(token) == before

    def boom():
        raise KeyError("boom")

    with pytest.raises(KeyError):
        tm.call_and_discard(boom, None)


def test_sys_path_is_the_interpreters_own():
    assert tm.sys_path() is sys.path


def test_run_python_string(capfd):
    assert tm.run("raise ValueError('from run')", False) == (-1, False)
    _, err = capfd.readouterr()
    assert "ValueError: from run" in err
    assert tm.run("import builtins\nbuiltins._vtlopy_ran = 7", True) == (0, False)
    import builtins
    assert builtins._vtlopy_ran == 7
    del builtins._vtlopy_ran


def test_raise_exception_keeps_the_blanks():
    with pytest.raises(ValueError) as e:
        tm.raise_padded("padded  ")
    assert str(e.value) == "padded  "


def test_module_loads_without_numpy():
    code = ("import sys\nsys.modules['numpy'] = None\n"
            "import vtlopy_testmod as tm\nprint(tm.pack(1, 2))\n")
    env = dict(os.environ)
    env["PYTHONPATH"] = str(build_dir() / "test-modules")
    res = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)
    assert res.returncode == 0, res.stderr
    assert res.stdout.strip() == "(0, '', 2)"
