#!/usr/bin/env bash
# Sets up the machine, builds the suite and runs the whole test suite.
#   tools/test.sh             normal build (build/): every CTest test, sweeps
#                             included, then the Python tests
#   tools/test.sh --sanitize  AddressSanitizer + UBSan build (build-asan/): every
#                             CTest test, then the Python tests on the sanitized
#                             tools with a fixed sample of each sweep
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mode=${1:-normal}
jobs=$(nproc)

bash tools/setup.sh
# New build folders use Ninja (it compiles a target's sources while the
# libraries it links still build); a folder configured before keeps its own.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
# The tests run side by side, many of them with OpenMP thread teams: idle team
# threads sleep instead of spinning, so a busy machine is not swamped by
# threads that wait (no result depends on it).
export OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-passive}

if [ "$mode" = "--sanitize" ]; then
  build=build-asan
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTLO_SANITIZE=ON -DVTLO_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$jobs"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Every test, each sweep (C++ or Python) on its fixed sample; the Python
  # tests drive the sanitized test tools.
  VTLO_SWEEP_SAMPLE=1 ctest --test-dir "$build" -j "$jobs" --output-on-failure
  # Any non-zero status fails the run, 5 (no test collected) included.
  VTLO_SWEEP_SAMPLE=1 VTLO_BUILD_DIR="$root/$build" /usr/bin/python3 -m pytest -q -rfEs -n "$jobs" tests/python \
    --ignore=tests/python/sxtal_geom --ignore=tests/python/vtk --ignore=tests/python/vtlopy
  # The extension modules (tests/python/sxtal_geom, vtk, vtlopy): Debian's uninstrumented interpreter
  # loads an instrumented module only with the ASan runtime preloaded; its own
  # allocations at exit are no leaks of ours, so leak detection is off for it
  # and on again for the test tools it runs (conftest.tool_env).
  asan_rt=$(g++ -print-file-name=libasan.so)
  VTLO_SWEEP_SAMPLE=1 VTLO_BUILD_DIR="$root/$build" VTLO_TOOLS_ASAN_OPTIONS="$ASAN_OPTIONS" \
    LD_PRELOAD="$asan_rt" ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 \
    /usr/bin/python3 -m pytest -q -rfEs -n "$jobs" tests/python/sxtal_geom tests/python/vtk tests/python/vtlopy
  exit 0
fi

build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure

# Python tests: Debian's interpreter, whatever python3 comes first on PATH.
# Any non-zero status fails the run, 5 (no test collected) included: a run
# that found no test checked nothing.
VTLO_BUILD_DIR="$root/$build" /usr/bin/python3 -m pytest -q -rfEs -n "$jobs" tests/python
