import importlib
import pathlib
import sys

from . import common

# The program's name on the command line, and the module of its example.
PROGRAMS = {
    "Ortel": "ortel", "Tunor": "tunor", "Tarvo": "tarvo", "TarvoLegacy": "tarvo_legacy",
    "Polvex": "polvex", "Ostrel": "ostrel", "Brethil": "brethil", "Lumeth": "lumeth", "Corvane": "corvane",
    "Soltren": "soltren", "Tessaly": "tessaly", "py_vtlo_sxtal_geom": "sxtal_geom", "py_vtlo_vtk": "vtk",
}


def main(argv):
    if len(argv) < 3 or argv[0] not in ("make", "check") or argv[1] not in PROGRAMS:
        sys.exit("usage: python3 -m example_kit make PROGRAM FOLDER | check PROGRAM FOLDER OUTPUT STATUS\n"
                 "PROGRAM: " + ", ".join(PROGRAMS))
    cmd, program, folder = argv[0], argv[1], pathlib.Path(argv[2])
    mod = importlib.import_module(f".{PROGRAMS[program]}", __package__)
    if cmd == "make":
        answer = mod.make(folder)
        common.save_answer(folder, answer)
        return 0
    out = pathlib.Path(argv[3]).read_text(errors="replace") if len(argv) > 3 else ""
    rc = int(argv[4]) if len(argv) > 4 else 0
    answer = common.load_answer(folder)
    common.list_files(folder, set(answer["inputs"]) | {"answer.json"})
    verdict = common.Verdict(program)
    try:
        mod.check(folder, out, rc, verdict, answer)
    except Exception as e:  # an output that cannot be read is a wrong result, said plainly
        verdict.check(False, f"the outputs could not be read: {type(e).__name__}: {e}")
    return verdict.finish()


sys.exit(main(sys.argv[1:]))
