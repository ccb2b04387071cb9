"""The layout check (tools/check_layout.py) on small trees with one planted
fault each: it names every kind of fault, and passes the clean tree."""
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[3]
CHECK = ROOT / "tools" / "check_layout.py"

_CLEAN = {
    "library/runtime/vtlo_text.h": "#pragma once\n",
    "library/runtime/vtlo_text.cpp": '#include "runtime/vtlo_text.h"\n',
    "library/foundation/vtlo_globals.h": '#pragma once\n#include "runtime/vtlo_text.h"\n',
    "library/symmetry/vtlo_groups.h": '#pragma once\n#include "foundation/vtlo_globals.h"\n',
    "legacy/foundation/vtlo_words.h": '#pragma once\n#include "runtime/vtlo_text.h"\n',
    "legacy/atoms/vtlo_atoms.h": '#pragma once\n#include "legacy/foundation/vtlo_words.h"\n',
    "programs/prog/main.cpp": '#include "symmetry/vtlo_groups.h"\n',
    "programs/ombrix/ombrix_job.h": '#pragma once\n#include "programs/ombrix/ombrix_types.h"\n',
    "programs/ombrix/ombrix_types.h": "#pragma once\n",
    "programs/tunor/tunor_job.cpp": '#include "symmetry/vtlo_groups.h"\n',
    "programs/tools/joblines/tools_joblines.h": "#pragma once\n",
    "programs/tools/lumeth/lumeth_job.cpp": '#include "programs/tools/joblines/tools_joblines.h"\n',
    "powder/polvex/polvex_calibration.h": "#pragma once\n",
    "powder/polvex/polvex_job.h": "#pragma once\n",
    # the declared seams: Tessaly's calibration readers, Tarvo's two adapters
    "programs/tools/tessaly/tessaly_job.cpp": '#include "powder/polvex/polvex_calibration.h"\n',
    "programs/tarvo/tarvo_adapter.cpp": '#include "symmetry/vtlo_groups.h"\n',
    "programs/tarvo/tarvo_adapter_legacy.cpp": '#include "legacy/atoms/vtlo_atoms.h"\n',
    "programs/tarvo/tarvo_run.cpp": '#include "runtime/vtlo_text.h"\n',
    "tests/support/support.h": "#pragma once\n",
    "tests/symmetry/a_test.cpp": '#include "tests/support/support.h"\n#include <vector>\n',
}
# Every file of the code opens with a comment.
CLEAN = {name: (f"// {name}\n" if name.split("/")[0] in ("library", "legacy", "programs", "powder", "python")
                else "") + text for name, text in _CLEAN.items()}

# (what is planted, files changed or added, the text the report must hold)
FAULTS = [
    ("bare include", {"programs/prog/main.cpp": '#include "vtlo_groups.h"\n'}, '"vtlo_groups.h" names no folder'),
    ("relative include", {"tests/symmetry/a_test.cpp": '#include "../support/support.h"\n'}, "is relative"),
    ("include of no file", {"programs/prog/main.cpp": '#include "symmetry/vtlo_none.h"\n'}, "names no file"),
    ("header name twice", {"legacy/atoms/vtlo_text.h": "#pragma once\n"}, "header name vtlo_text.h is used twice"),
    ("name under both roots", {"symmetry/vtlo_groups.h": "#pragma once\n",
                               "programs/prog/x.cpp": '#include "symmetry/vtlo_groups.h"\n'}, "can mean"),
    ("older generation includes the library",
     {"legacy/atoms/vtlo_atoms.h": '#pragma once\n#include "symmetry/vtlo_groups.h"\n'},
     "the older generation includes the current library"),
    ("library includes the older generation",
     {"library/symmetry/vtlo_groups.h": '#pragma once\n#include "legacy/atoms/vtlo_atoms.h"\n'},
     "the library includes a file outside it"),
    ("shared layer includes the library",
     {"library/runtime/vtlo_text.cpp": '#include "foundation/vtlo_globals.h"\n'},
     "the shared run-time layer includes"),
    ("loop between library folders",
     {"library/foundation/vtlo_more.cpp": '#include "symmetry/vtlo_groups.h"\n'},
     "folders include each other: library/foundation -> library/symmetry -> library/foundation"),
    ("loop between older folders",
     {"legacy/foundation/vtlo_words.cpp": '#include "legacy/atoms/vtlo_atoms.h"\n'},
     "folders include each other: legacy/atoms -> legacy/foundation -> legacy/atoms"),
    ("older generation includes a program",
     {"programs/prog/prog.h": "#pragma once\n",
      "legacy/atoms/vtlo_atoms.h": '#pragma once\n#include "programs/prog/prog.h"\n'},
     'the older generation includes a file outside it ("programs/prog/prog.h")'),
    ("program includes a test's file", {"programs/prog/main.cpp": '#include "tests/support/support.h"\n'},
     'the code includes a file of the tests ("tests/support/support.h")'),
    ("program includes another program",
     {"programs/tunor/tunor_job.cpp": '#include "programs/ombrix/ombrix_job.h"\n'},
     'programs/tunor/tunor_job.cpp:1: #include "programs/ombrix/ombrix_job.h": a program includes another '
     "program's file; no seam of tools/check_layout.py declares it"),
    ("frame tool includes another tool",
     {"programs/tools/tessaly/tessaly_x.cpp": '#include "programs/tools/joblines/tools_joblines.h"\n'
                                              '#include "programs/ombrix/ombrix_types.h"\n'},
     "tessaly_x.cpp:2: #include \"programs/ombrix/ombrix_types.h\": a program includes another program's file"),
    ("seam file includes more than its seam",
     {"programs/tools/tessaly/tessaly_job.cpp": '#include "powder/polvex/polvex_job.h"\n'},
     "a program includes another program's file"),
    ("program includes the older generation",
     {"programs/prog/main.cpp": '#include "legacy/atoms/vtlo_atoms.h"\n'},
     "programs/prog/main.cpp:1: #include \"legacy/atoms/vtlo_atoms.h\": a program includes the older generation"),
    ("Tarvo module includes the current library",
     {"programs/tarvo/tarvo_run.cpp": '#include "symmetry/vtlo_groups.h"\n'},
     "a module of Tarvo's one source (both builds) includes the current library"),
    ("test folder named after no code folder", {"tests/pysymmetry/x_test.cpp": "\n"},
     "test folder tests/pysymmetry is named after no code folder"),
    ("Python test folder named after no code folder", {"tests/python/pymodules/test_x.py": "\n"},
     "test folder tests/python/pymodules is named after no code folder"),
    ("older test folder named after no module", {"tests/legacy/symmetry/x_test.cpp": "\n"},
     "test folder tests/legacy/symmetry is named after no module of legacy/"),
    ("source of the code opening with no comment",
     {"library/symmetry/vtlo_groups.cpp": '#include "symmetry/vtlo_groups.h"\n// the groups\n'},
     "library/symmetry/vtlo_groups.cpp: opens with no comment"),
    ("header of the code opening with no comment",
     {"programs/prog/prog.h": "\n#pragma once\n"}, "programs/prog/prog.h: opens with no comment"),
    ("file of the tree in angle brackets", {"programs/prog/main.cpp": "#include <symmetry/vtlo_groups.h>\n"},
     "programs/prog/main.cpp:1: #include <symmetry/vtlo_groups.h> names a file of the tree; quote it"),
]


def run_check(tmp_path, files, *options):
    for name, text in files.items():
        p = tmp_path / name
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text(text)
    return subprocess.run(["/usr/bin/python3", str(CHECK), str(tmp_path), *options], capture_output=True, text=True)


def test_clean_tree_passes(tmp_path):
    r = run_check(tmp_path, CLEAN)
    assert (r.returncode, r.stdout) == (0, "")


@pytest.mark.parametrize("what,changes,report", FAULTS, ids=[f[0] for f in FAULTS])
def test_planted_fault_is_reported(tmp_path, what, changes, report):
    r = run_check(tmp_path, {**CLEAN, **changes})
    assert r.returncode == 1, what
    assert report in r.stdout, r.stdout
    assert r.stdout.rstrip().endswith("layout fault(s)")


def test_build_folders_are_not_sources(tmp_path):
    r = run_check(tmp_path, {**CLEAN, "build-x/gen/vtlo_text.h": '#include "bare.h"\n'})
    assert r.returncode == 0, r.stdout


def test_include_folders_of_the_library_targets(tmp_path):
    # the build's include folders of each library target: library/ and
    # folders outside the tree (HDF5's) pass, the tree's root does not
    lib, root = tmp_path / "library", tmp_path
    good = [f"vtlo_runtime={lib}", f"vtlo_HDF5={lib}|/usr/include/hdf5/serial|{lib}"]
    r = run_check(tmp_path, CLEAN, "--library-includes", *good)
    assert (r.returncode, r.stdout) == (0, "")
    r = run_check(tmp_path, CLEAN, "--library-includes", *good, f"vtlo_symmetry={lib}|{root}")
    assert r.returncode == 1
    assert r.stdout.splitlines() == [f"library target vtlo_symmetry has the include folder {root} beside library/",
                                     "1 layout fault(s)"]
