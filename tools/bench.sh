#!/usr/bin/env bash
# Builds and runs every benchmark under bench/: each bench/*_bench.cpp program,
# then each whole-run benchmark bench/*.py: a script with a __main__ entry
# that is no reference (bench/*_ref.py are references that a benchmark runs
# or imports itself; a module without a __main__ entry, such as
# bench/tarvo_bench_data.py, is a helper the benchmarks import). Stops with
# the status of the first benchmark that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# New build folders use Ninja (it compiles a target's sources while the
# libraries it links still build); a folder configured before keeps its own.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target bench
for b in build/bench/*_bench; do
  # Only the benchmark programs: build/bench also holds CMake's own folders.
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
# Benchmarks of whole program runs, written in Python (Debian's interpreter):
# they make their data once into build/bench-cache and reuse it. The programs,
# test tools and modules they run are built here, so that a clone without a
# full build has them all.
cmake --build build -j "$(nproc)" --target Ombrix Tunor Ortel Tarvo TarvoLegacy nexus_tool \
  tarvo_legacy_read_tool py_vtlo_sxtal_geom py_vtlo_vtk
for b in bench/*.py; do
  [ -f "$b" ] || continue
  case "$b" in *_ref.py) continue ;; esac
  grep -Eq '^if __name__ == .__main__.:' "$b" || continue
  echo "== $(basename "$b" .py)"
  /usr/bin/python3 "$b" --build build
done
