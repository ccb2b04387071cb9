"""The shipped examples' jobs made longer by copies of their scans: more
results a run, and result sets that differ from the example's. The runs of
the results-in-place tests and of the result-sync benchmark. Each takes the
folder the example was made in and returns the job's scans."""
import shutil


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


def soltren_longer(d):
    """The example's job over 200 scans: its two and 198 copies."""
    scans = ["scan_a.nxs", "scan_b.nxs"]
    more = copies(d, scans, 198, lambda k: f"scan_c{k:03d}.nxs")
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
