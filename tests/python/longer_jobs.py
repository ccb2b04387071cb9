"""The shipped examples' jobs made longer by copies of their scans (or, for
Tarvo, more numors): more results a run, and result sets that differ from
the example's. The runs of the tests of results put in place (whole, cut,
refused) and of the result-sync benchmark. Each takes the folder the
example was made in and returns the job's scans."""
import pathlib
import shutil
import sys

_TESTS = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(_TESTS / "ombrix"))  # the synthetic generators (synth)
sys.path.insert(0, str(_TESTS / "tarvo" / "synth"))
from synth import tarvo as tarvo_gen  # noqa: E402
import legacy_numors  # noqa: E402


def copies(d, scans, n, name):
    """n copies of the scans (in turn) under names name(k), k from 1."""
    out = []
    for k in range(1, n + 1):
        to = name(k)
        shutil.copy(d / scans[(k - 1) % len(scans)], d / to)
        out.append(to)
    return out


def ombrix_longer(d, n=21):
    """The example's job over its scans and n copies (24 scans)."""
    job = (d / "example.vtl").read_text().splitlines()
    k = job.index("scans 3")
    scans = job[k + 1:k + 4]
    more = copies(d, scans, n, lambda k: f"copy{k:02d}_{scans[(k - 1) % 3]}")
    (d / "example.vtl").write_text("\n".join(job[:k] + [f"scans {len(scans) + len(more)}"] + scans + more) + "\n")
    return scans + more


def soltren_longer(d, n=198):
    """The example's job over its two scans and n copies (200 scans)."""
    scans = ["scan_a.nxs", "scan_b.nxs"]
    more = copies(d, scans, n, lambda k: f"scan_c{k:03d}.nxs")
    job = (d / "soltren.vtl").read_text().split("scans 2\n")[0]
    (d / "soltren.vtl").write_text(job + f"scans {len(scans) + len(more)}\n" + "".join(s + "\n" for s in scans + more))
    return scans + more


def polvex_longer(d, n=148):
    """The example's job over its two scans and n copies (150 scans: 151
    patterns, and their sum)."""
    scans = ["000101.nxs", "000102.nxs"]
    more = copies(d, scans, n, lambda k: f"{200 + k:06d}.nxs")
    lines = (d / "polvex.vtl").read_text().splitlines()
    k = lines.index("scans 2")
    (d / "polvex.vtl").write_text("\n".join(lines[:k] + [f"scans {len(scans) + len(more)}"] + scans + more) + "\n")
    return scans + more


def lumeth_longer(d, n=2):
    """The example's job over its two scans and n copies."""
    scans = ["scan_a.nxs", "scan_b.nxs"]
    more = copies(d, scans, n, lambda k: f"scan_c{k:02d}.nxs")
    job = (d / "lumeth.vtl").read_text().split("scans 2\n")[0]
    (d / "lumeth.vtl").write_text(job + f"scans {len(scans) + len(more)}\n" + "".join(s + "\n" for s in scans + more))
    return scans + more


def tarvo_longer(d, n_strong=45, n_weak=15, legacy=False):
    """The example's numors and n_strong + n_weak more after them, in the
    example's configuration over all of them (TarvoLegacy's in its fixed
    order)."""
    data = d / "data"
    numors = sorted(int(f.name.split(".")[0]) for f in data.iterdir())
    first, last = numors[0], numors[-1] + n_strong + n_weak
    write_run = legacy_numors.write_run if legacy else tarvo_gen.write_run
    write_run(str(data), n_strong=n_strong, n_weak=n_weak, seed=9, first_numor=numors[-1] + 1)
    (data / "truth.json").unlink()
    if legacy:
        (d / "r.usr").write_text(legacy_numors.fixed_config("data", first, last, add=1, ref=-1))
    else:
        (d / "r.usr").write_text(tarvo_gen.config_text("data", first, last, add=1, ref=-1, extra="DIF 2.0"))
    return sorted(f"data/{f.name}" for f in data.iterdir())
