#!/usr/bin/env bash
# Builds and runs every benchmark under bench/: each bench/*_bench.cpp program,
# then each whole-run benchmark bench/*.py: a script with a __main__ entry
# that is no reference (bench/*_ref.py are references that a benchmark runs
# or imports itself; a module without a __main__ entry, such as
# bench/tarvo_bench_data.py, is a helper the benchmarks import).
#
# Benchmarks report, they do not gate: every one runs, whatever the others
# gave, and the script exits 0 once they have all run. A benchmark marks a
# figure over its target with "ABOVE TARGET" on its line; at the end those
# lines are gathered, each after its benchmark's name, and so are the
# benchmarks that failed (their exit status).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# New build folders use Ninja (it compiles a target's sources while the
# libraries it links still build); a folder configured before keeps its own.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target bench

log=$(mktemp "${TMPDIR:-/tmp}/vtlo_bench.XXXXXX")
trap 'rm -f "$log"' EXIT
failed=()

# Runs one benchmark, its output to the terminal and to the log.
run() {
  local name=$1
  shift
  echo "== $name" | tee -a "$log"
  set +e
  "$@" 2>&1 | tee -a "$log"
  local status=${PIPESTATUS[0]}
  set -e
  [ "$status" -eq 0 ] || failed+=("$name (exit status $status)")
}

for b in build/bench/*_bench; do
  # Only the benchmark programs: build/bench also holds CMake's own folders.
  [ -f "$b" ] && [ -x "$b" ] || continue
  run "$(basename "$b")" "$b"
done
# Benchmarks of whole program runs, written in Python (Debian's interpreter):
# they make their data once into build/bench-cache and reuse it. The programs,
# test tools and modules they run are built here, so that a clone without a
# full build has them all.
cmake --build build -j "$(nproc)" --target Ombrix Polvex Tunor Ortel Tarvo TarvoLegacy nexus_tool \
  tarvo_legacy_read_tool py_vtlo_sxtal_geom py_vtlo_vtk
for b in bench/*.py; do
  [ -f "$b" ] || continue
  case "$b" in *_ref.py) continue ;; esac
  grep -Eq '^if __name__ == .__main__.:' "$b" || continue
  run "$(basename "$b" .py)" /usr/bin/python3 "$b" --build build
done

echo "== figures above their targets"
above=$(awk '/^== / { name = substr($0, 4); next } /ABOVE TARGET/ { print name ": " $0 }' "$log")
if [ -n "$above" ]; then
  printf '%s\n' "$above"
else
  echo "none"
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "== benchmarks that failed"
  printf '%s\n' "${failed[@]}"
fi
exit 0
