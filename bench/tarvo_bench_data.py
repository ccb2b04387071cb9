"""The numors of the whole-run benchmarks of Tarvo and TarvoLegacy
(tarvo_run.py, legacy_tarvo_run.py): one instrument set-up and a cache
folder that the tests' generator fills once per numor count."""
import json
import shutil
import time


def bench_setup(base):
    """The benchmark's set-up on the generator's own set-up class `base`."""

    class Bench(base):
        rows = 32
        cols = 32
        p1 = 2.0
        p2 = 2.0
        cell = (9.2, 10.2, 11.4, 90.0, 97.0, 90.0)  # enough reflections for 2000 distinct numors
        delta_deg = 0.05  # small enough for peaks of large indices to stay near the centre
        strain = 0.0005

    return Bench


def make_data(cache, numors, gen, setup):
    """Writes `numors` numors with the generator module `gen` into
    cache/data (three quarters strong, the rest weak; Poisson counts), unless
    the cache already holds them; returns the truth of the run."""
    stamp = cache / "made.json"
    want = {"numors": numors, "version": 1}
    if stamp.exists() and json.loads(stamp.read_text()) == want:
        return json.loads((cache / "data" / "truth.json").read_text())
    shutil.rmtree(cache, ignore_errors=True)
    (cache / "data").mkdir(parents=True)
    t0 = time.time()
    n_weak = numors // 4
    truth = gen.write_run(str(cache / "data"), n_strong=numors - n_weak, n_weak=n_weak, seed=2026, poisson=True,
                          s=setup, index_limit=16)
    stamp.write_text(json.dumps(want))
    print(f"  data made in {time.time() - t0:.1f} s", flush=True)
    return truth
