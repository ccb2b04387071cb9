"""Two runs in one folder at once (a batch job and a user): one puts its
results in place at a time. Two runs of the same appending job, with
different values, started 0 to 100 ms apart, on one host or two (one
folder two hosts share): both exit 0 and the appended files hold both runs'
lines after the last good run's, each run's whole. A
run killed in its renames while a second one works: the folder ends with one
run's whole set, nothing hidden, and the next runs go through."""
import dataclasses
import random
import shutil
import sys
import time
from typing import Callable

import pytest

from conftest import SOURCE_DIR
from program_runs import TARVO_RECORDS, files_of, hidden, ombrix_example, run, start, trials

sys.path.insert(0, str(SOURCE_DIR / "tools"))
sys.path.insert(0, str(SOURCE_DIR / "tests" / "tarvo" / "synth"))
from example_kit import soltren, tarvo, tarvo_legacy  # noqa: E402
import legacy_numors  # noqa: E402

NL = b"\n"


def tarvo_job(d, value):
    (d / "r.usr").write_text((d / "r.usr").read_text().replace("TARVO\n", f"TARVO\nMON {value}\n", 1))


def tarvo_legacy_make(d):
    numors = tarvo_legacy.make(d)["truth"]["numors"]
    (d / "r.usr").write_text(legacy_numors.keyword_config("data", numors[0]["numor"], numors[-1]["numor"]))


def ombrix_job(d, value):
    job = (d / "example.vtl").read_text().replace("integrate\n", "integrate\nappend\n", 1)
    (d / "example.vtl").write_text(job.replace("monitor 100000.0", f"monitor {value}", 1))


def soltren_job(d, value):
    (d / "soltren.vtl").write_text((d / "soltren.vtl").read_text().replace("threshold 5", f"threshold {value}", 1))


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # the example's inputs in a folder
    args: list
    job: str  # the job file the values are set in
    values: tuple  # the two runs' values
    set_value: Callable  # sets a value in the job of a folder made by make
    appended: list  # the files a run appends to
    records: set = dataclasses.field(default_factory=set)  # written as the run goes, no results


PROGRAMS = {p.name: p for p in [
    Program("Tarvo", tarvo.make, ["r"], "r.usr", (1000, 500), tarvo_job, ["r.col", "r.qev"], TARVO_RECORDS),
    Program("TarvoLegacy", tarvo_legacy_make, ["r"], "r.usr", (1000, 500), tarvo_job, ["r.col", "r.qev"],
            TARVO_RECORDS),
    Program("Ombrix", ombrix_example, ["example"], "example.vtl", (100000.0, 50000.0), ombrix_job,
            ["example.hkl", "example.qev"], {"example.log"}),
    Program("Soltren", soltren.make, ["soltren.vtl"], "soltren.vtl", (5, 6), soltren_job, []),
]}


def results_of(p, d):
    return {f: b for f, b in files_of(d).items() if f not in p.records}


@pytest.fixture(scope="module")
def prepared(tmp_path_factory):
    """name -> (the folder after the last good run, the job of each value,
    chains): chains(runs) gives, for each order of `runs` runs one after
    the other (a tuple of the values' indices), the results they leave."""
    made = {}

    def get(name):
        if name in made:
            return made[name]
        p = PROGRAMS[name]
        base = tmp_path_factory.mktemp(name)
        p.make(base)
        jobs = []
        for v in p.values:
            c = tmp_path_factory.mktemp(name + "_job")
            shutil.copy(base / p.job, c / p.job)
            p.set_value(c, v)
            jobs.append((c / p.job).read_bytes())
        rc, out = run(name, base, p.args)
        assert rc == 0, out[-3000:]
        known = {(): results_of(p, base)}

        def after(order):
            if order not in known:
                after(order[:-1])
                c = tmp_path_factory.mktemp(name + "_ref")
                shutil.copytree(base, c, dirs_exist_ok=True)
                for k in order:
                    (c / p.job).write_bytes(jobs[k])
                    rc, out = run(name, c, p.args)
                    assert rc == 0, out[-3000:]
                known[order] = results_of(p, c)
            return known[order]

        def chains(orders):
            return {o: after(o) for o in orders}
        made[name] = (base, jobs, chains)
        return made[name]
    return get


def one_set(p, now, ends, whole):
    """Whether the results are one run's whole set: the appended files as
    the runs of one order of `ends` leave them (each run's lines whole, after
    the last good run's), and every other result as one run left it after
    some runs before it (those of `whole`); "" when they are, else what is
    not."""
    if not any(all(now.get(f) == e[f] for f in p.appended) for e in ends.values()):
        f = next(f for f in p.appended if all(now.get(f) != e[f] for e in ends.values()))
        counts = " or ".join(sorted({str(e[f].count(NL)) for e in ends.values()}))
        return f"{f}: {(now.get(f) or b'').count(NL)} lines, where the runs leave {counts}"
    # the job file is the second's, whichever run was last
    rest = {f: b for f, b in now.items() if f not in p.appended and f != p.job}
    whole = {o: {f: b for f, b in e.items() if f != p.job} for o, e in whole.items()}
    for e in whole.values():
        if rest == {f: b for f, b in e.items() if f not in p.appended}:
            return ""
    near = min(whole.values(), key=lambda e: len(set(e) ^ set(rest)) + sum(e.get(f) != b for f, b in rest.items()))
    odd = sorted(f for f in set(rest) | set(near) if f not in p.appended and rest.get(f) != near.get(f))
    return "a mix of the runs' results: " + ", ".join(odd[:5])


def two_runs(p, d, jobs, delay, env_first=None, env_second=None):
    """Runs the job of the first value in d, and after `delay` seconds that
    of the second (the job file replaced whole between the starts):
    [(exit status, output)] of both."""
    job = d / p.job
    job.write_bytes(jobs[0])
    first = start(p.name, d, p.args, env_more=env_first)
    time.sleep(delay)
    aside = d / (p.job + ".next")
    aside.write_bytes(jobs[1])
    aside.replace(job)
    second = start(p.name, d, p.args, env_more=env_second)
    outs = []
    for proc in (first, second):
        out, _ = proc.communicate(timeout=300)
        outs.append((proc.returncode, out.decode(errors="replace")))
    return outs


@pytest.mark.parametrize("hosts", ["one host", "two hosts"])
@pytest.mark.parametrize("name", ["Tarvo", "TarvoLegacy", "Ombrix"])
def test_two_appending_runs_at_once_both_add_their_lines(tmp_path, prepared, name, hosts):
    p = PROGRAMS[name]
    base, jobs, chains = prepared(name)
    ends = chains([(0, 1), (1, 0), (1, 1)])
    whole = {**ends, **chains([(0,), (1,)])}
    assert all(ends[(0, 1)][f] != ends[(1, 1)][f] for f in p.appended[:1]), "the two values give the same lines"
    rng = random.Random(7)
    delays = [rng.uniform(0, 0.1) for _ in range(30)]

    def trial(k):
        d = tmp_path / f"t{k}"
        shutil.copytree(base, d)
        # two hosts of one folder: the host their temporaries, records and
        # locks name (the test seam VTLO_RESULT_HOST)
        envs = ({"VTLO_RESULT_HOST": "node-a"}, {"VTLO_RESULT_HOST": "node-b"}) if hosts == "two hosts" else (None, None)
        outs = two_runs(p, d, jobs, delays[k], *envs)
        where = f"trial {k}, {delays[k] * 1000:.0f} ms apart"
        for rc, out in outs:
            if rc != 0:
                return f"{where}: exit {rc}: {out[-1500:]}"
        wrong = one_set(p, results_of(p, d), ends, whole)
        if wrong:
            return f"{where}: {wrong}"
        if hidden(d):
            return f"{where}: left {hidden(d)}"
        return ""
    failures = trials(30, trial)
    assert failures == [], "\n".join(failures)


@pytest.mark.parametrize("name", ["Soltren", "Tarvo"])
def test_a_run_killed_in_its_renames_while_another_works_leaves_one_runs_set(tmp_path, prepared, name):
    p = PROGRAMS[name]
    base, jobs, chains = prepared(name)
    # the killed run's job is the first's or (read late) the second's; the
    # second run and the two next runs run the second's
    ends = chains([(x, y, 1, 1) for x in (0, 1) for y in (0, 1)])
    whole = {**ends, **chains([(), (0,), (1,), (0, 1), (1, 0), (1, 1), (0, 1, 1), (1, 0, 1), (1, 1, 1)])}
    renames = len([f for f in whole[(1,)] if whole[(1,)][f] != whole[()].get(f)])
    rng = random.Random(11)
    cases = [(rng.randint(1, max(1, renames - 1)), rng.uniform(0, 0.1)) for _ in range(20)]

    def trial(k):
        kill_at, delay = cases[k]
        d = tmp_path / f"t{k}"
        shutil.copytree(base, d)
        outs = two_runs(p, d, jobs, delay, env_first={"VTLO_RESULT_KILL_AT_RENAME": str(kill_at)})
        where = f"trial {k}: the first killed at rename {kill_at}, {delay * 1000:.0f} ms apart"
        if outs[0][0] != -9:
            return f"{where}: the first ended {outs[0][0]}: {outs[0][1][-1500:]}"
        if outs[1][0] != 0:
            return f"{where}: the second ended {outs[1][0]}: {outs[1][1][-1500:]}"
        # the next runs go through (the first's set, when the second was
        # done before it died, is finished by the first of them)
        for _ in range(2):
            rc, out = run(p.name, d, p.args)
            if rc != 0:
                return f"{where}: a next run ended {rc}: {out[-1500:]}"
        if hidden(d):
            return f"{where}: left {hidden(d)}"
        wrong = one_set(p, results_of(p, d), ends, whole)
        return f"{where}: {wrong}" if wrong else ""
    failures = trials(20, trial)
    assert failures == [], "\n".join(failures)
