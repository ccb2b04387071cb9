"""A cleanup signal sent twice with no gap, as `timeout` and batch systems
send it: the second one must find the program's handler as the first did,
so the run ends by the signal and leaves no temporary and no commit record.
Each program that writes result files runs its shipped example, and the
signal comes twice the moment the run makes its first temporary (seen
through inotify: results_in_place.py); each program is ended so 30 times.
Tunor and Vorlin write records only and Ostrel standard output only: they
make no temporary that a signal could leave."""
import dataclasses
import shutil
import signal
import sys
from typing import Callable

import pytest

import results_in_place as rip
from conftest import SOURCE_DIR
from program_runs import ombrix_make, polvex_make, start, tarvo_make, with_args

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import brethil, corvane, lumeth, ortel, soltren, tarvo_legacy, tessaly  # noqa: E402

ENDED = 30  # runs of each program the signals end


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # the example's inputs; returns the command-line arguments
    folders: list = dataclasses.field(default_factory=lambda: ["."])  # where the run makes temporaries


PROGRAMS = {p.name: p for p in [
    Program("Ombrix", ombrix_make, [".", "Boxes", "Info", "Markers", "Masks"]),
    Program("Tarvo", tarvo_make, [".", "Ellipsoids"]),
    Program("TarvoLegacy", with_args(tarvo_legacy.make, ["r"])),
    Program("Polvex", polvex_make),
    Program("Soltren", with_args(soltren.make, ["soltren.vtl"])),
    Program("Tessaly", with_args(tessaly.make, [])),
    Program("Lumeth", with_args(lumeth.make, ["lumeth.vtl"])),
    Program("Corvane", with_args(corvane.make, ["corvane.vtl"])),
    Program("Brethil", with_args(brethil.make, ["brethil.vtl"])),
    Program("Ortel", with_args(ortel.make, ["example.dat"])),
]}


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    """The example's inputs of a program, made once; each run copies them."""
    made = {}

    def get(name):
        if name not in made:
            d = tmp_path_factory.mktemp(name)
            made[name] = (d, PROGRAMS[name].make(d))
        return made[name]
    return get


@pytest.mark.parametrize("name", list(PROGRAMS))
def test_a_signal_sent_twice_leaves_no_temporary(tmp_path, inputs, name):
    p = PROGRAMS[name]
    src, args = inputs(name)
    ended = 0
    for k in range(3 * ENDED):
        if ended == ENDED:
            break
        sig = rip.CLEANUP_SIGNALS[k % len(rip.CLEANUP_SIGNALS)]
        d = tmp_path / f"run{k}"
        shutil.copytree(src, d, symlinks=True)
        rc, out = rip.signal_at_first_result(lambda: start(name, d, args, wrapper=rip.DEFAULT_SIGNALS), d,
                                             [f"{f}/any" for f in p.folders], sig, at_first_temporary=True,
                                             times=2)
        # a run that ends by itself before the signal reaches it is tried again
        assert rc in (-sig, 0), f"run {k + 1}: exit status {rc}\n{out[-3000:]}"
        assert rip.leftovers(d) == [], f"run {k + 1}, {signal.Signals(sig).name} sent twice\n{out[-3000:]}"
        ended += rc == -sig
        shutil.rmtree(d)
    assert ended == ENDED, f"the signals ended {ended} of {k + 1} runs before their end"
