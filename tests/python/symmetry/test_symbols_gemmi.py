"""Operator symbols against gemmi: every operation of every entry of
gemmi.spacegroup_table() (gemmi 0.5.7, tools/gemmi_spacegroup_table.py) is
parsed by the library into gemmi's rotation and translation (translations in
24ths, modulo 1), and the library's symbols of it, in the notations "xyz" and
"x1x2x3" with time reversal +1 and -1, parse back to the same operator."""
import importlib.util
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[3]


def gemmi_table():
    spec = importlib.util.spec_from_file_location("gemmi_spacegroup_table",
                                                  ROOT / "tools" / "gemmi_spacegroup_table.py")
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod.entries()


@pytest.fixture(scope="module")
def table():
    import gemmi  # noqa: F401  (the oracle must be installed)
    return gemmi_table()


def test_every_gemmi_operation_parses_and_round_trips(tool, table):
    ops = [(e["number"], e["hall"], op) for e in table for op in e["ops"]]
    assert len(table) > 500 and len(ops) > 7000
    out = tool("symbols_tool", input_text="".join(op["triplet"] + "\n" for _, _, op in ops)).splitlines()
    assert len(out) == len(ops)
    bad = []
    for (num, hall, op), line in zip(ops, out):
        parts = [p.strip() for p in line.split("|")]
        ierr, rot, tran = parts[0], parts[1].split(), parts[2].split()
        want_rot = [str(v // 24) for v in op["rot"]]
        want_tran = [str(v % 24) for v in op["tran"]]
        trips = parts[3:]
        ok = (ierr == "0" and rot == want_rot and tran == want_tran and len(trips) == 4
              and all(t.endswith(" 1") for t in trips))
        if not ok:
            bad.append(f"{num} {hall} {op['triplet']}: {line}")
    assert not bad, "\n".join(bad[:20])


def test_written_symbols_carry_the_time_reversal(tool):
    out = tool("symbols_tool", input_text="-y,x-y,z+1/3\n").split("|")
    syms = [p.strip() for p in out[3:]]
    assert syms == ["-y,x-y,z+1/3,+1 1", "-y,x-y,z+1/3,-1 1", "-x2,x1-x2,x3+1/3,+1 1", "-x2,x1-x2,x3+1/3,-1 1"]
