"""The reference of the whole-run benchmarks that read NeXus files: the
library's own READ_NEXUS of every given file in one process (the test tool
nexus_tool). Imported by the benchmark scripts beside it; not a benchmark
itself (tools/bench.sh passes over bench/*_ref.py)."""
import json
import subprocess
import time


def read_nexus_reference(tool, paths):
    """Runs READ_NEXUS on every path in one nexus_tool process and returns the
    wall time in seconds; stops the benchmark when any read fails."""
    jobs = "".join(f"READ_NEXUS\t{p}\t-\t-\t-\n" for p in paths)
    t0 = time.perf_counter()
    res = subprocess.run([str(tool)], input=jobs, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    dt = time.perf_counter() - t0
    lines = res.stdout.splitlines()
    if res.returncode != 0 or len(lines) != len(paths) or any(json.loads(l)["err_nexus"] for l in lines):
        raise SystemExit(f"  nexus_tool failed with status {res.returncode}:\n"
                         f"{res.stderr[-2000:]}{res.stdout[-2000:]}")
    return dt
