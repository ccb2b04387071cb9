#!/usr/bin/env bash
# Fuzzes every reader of outside input: builds the libFuzzer targets of
# tests/fuzz (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz/, writes their seeds from the tests' own fixtures (and two small
# NeXus templates with h5py), and runs each target for the given time.
#   tools/fuzz.sh [seconds]    seconds per target (default 60)
# Each input may take at most 10 s and 2 GB. Any finding (crash, sanitizer
# report, leak, timeout, memory limit) fails the run; its line in the summary
# says what was found and the top frame of the suite on its stack, or that
# the stack has none (tools/fuzz_report.py), and the input kept under
# build-fuzz/fuzz-run/artifacts/<target>/ (or that none was). Before the
# fuzzing the step checks that promise on a target that links the result-file
# guard and traps (tests/fuzz/fuzz_trap_check.cpp): a trap whose input is not
# kept stops the step. The leaks that are not the suite's
# (inside the HDF5 library, and the C library's blocks of a thread that is
# still starting) are listed in tests/fuzz/lsan_suppressions.txt; a target's
# log (build-fuzz/fuzz-run/<target>.log) shows the ones it met. The corpus
# grows in build-fuzz/fuzz-corpus/ from run to run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
secs=${1:-60}
jobs=$(nproc)

bash tools/setup.sh
# New build folders use Ninja (it compiles a target's sources while the
# libraries it links still build); a folder configured before keeps its own.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTLO_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets >/dev/null

run="$root/$build/fuzz-run"
corpus="$root/$build/fuzz-corpus"
rm -rf "$run"
mkdir -p "$run/seeds" "$run/nexus" "$run/artifacts" "$corpus"
"$build/fuzz/fuzz_seeds" "$run/seeds"
/usr/bin/python3 - "$run/nexus" <<'PY'
import sys
sys.path.insert(0, "tests/python")
import nexus_files
nexus_files.write_oxn(sys.argv[1] + "/oxn.nxs")
nexus_files.write_zebra(sys.argv[1] + "/zebra.nxs")
PY
export VTLO_FUZZ_NEXUS="$run/nexus"
# Full unwinding on every allocation: the HDF5 library has no frame pointers,
# and a leak is only matched against the suppressions with its whole stack.
# The HDF5 library asks malloc for sizes read from a damaged file (4 GB, say)
# and fails cleanly on a null: a malloc above the 2 GB memory limit returns
# null instead of ending the run. Our own code allocates with new, and a new
# above the limit is still reported as a finding.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0:allocator_may_return_null=1:max_allocation_size_mb=2048
export LSAN_OPTIONS=suppressions="$root/tests/fuzz/lsan_suppressions.txt":print_suppressions=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

fuzz_one() {
  local name=$1
  mkdir -p "$corpus/$name" "$run/artifacts/$name"
  local seeds="$run/seeds/$name"
  [ -d "$seeds" ] || { echo "$name: no seeds" > "$run/$name.result"; return 1; }
  local st=0
  "$root/$build/fuzz/$name" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$run/artifacts/$name/" "$corpus/$name" "$seeds" > "$run/$name.log" 2>&1 || st=$?
  if [ "$st" -eq 0 ]; then
    echo "ok" > "$run/$name.result"
  else
    echo "FINDING" > "$run/$name.result"
    echo "$st" > "$run/$name.status"
  fi
}

# A trap in a target that links the result-file guard: libFuzzer must report
# it and keep its input, as it does for every target's findings.
check="$run/trap-check"
mkdir -p "$check/seeds" "$check/tmp" "$run/artifacts/fuzz_trap_check"
printf 'trap' > "$check/seeds/trap"
st=0
TMPDIR="$check/tmp" "$root/$build/fuzz/fuzz_trap_check" -artifact_prefix="$run/artifacts/fuzz_trap_check/" \
  "$check/seeds" > "$run/fuzz_trap_check.log" 2>&1 || st=$?
said=$(/usr/bin/python3 tools/fuzz_report.py "$root" "$run/fuzz_trap_check.log" $st || echo "log not read")
kept=${said##*input kept: }
if [ "$st" -eq 0 ] || [ "$kept" = "$said" ] || ! cmp -s "$root/$kept" "$check/seeds/trap"; then
  echo "fuzz: a trap's input is not kept (fuzz_trap_check, exit status $st: $said); see $run/fuzz_trap_check.log"
  exit 1
fi
echo "fuzz: a trap's input is kept ($kept)"

names=()
for exe in "$build"/fuzz/*_fuzz; do names+=("$(basename "$exe")"); done
[ ${#names[@]} -gt 0 ] || { echo "fuzz: no fuzz target built"; exit 1; }
running=0
for name in "${names[@]}"; do
  fuzz_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait || true

status=0
for name in "${names[@]}"; do
  result=$(cat "$run/$name.result" 2>/dev/null || echo "did not run")
  execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$run/$name.log" 2>/dev/null | tail -1)
  if [ "$result" = FINDING ]; then
    # what was found and the top frame of the suite on its stack
    st=$(cat "$run/$name.status" 2>/dev/null || true)
    result="FINDING: $(/usr/bin/python3 tools/fuzz_report.py "$root" "$run/$name.log" $st || echo "log not read")"
  fi
  printf '%-34s %10s executions  %s\n' "$name" "${execs:-0}" "$result"
  if [ "$result" != ok ]; then
    status=1
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$run/$name.log" | head -8 || true
  fi
done
exit $status
