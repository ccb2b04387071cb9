#!/usr/bin/env bash
# The main job on the shipped example: sets up the machine, builds Ombrix,
# makes a small synthetic dataset with known truth from the job, instrument and
# crystal files under examples/ in a new folder, runs Ombrix there, prints the
# folder, the files made and a short summary, and checks the results against
# the truth. Exit status 0 only when the run succeeded and agreed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash tools/setup.sh
# New build folders use Ninja (it compiles a target's sources while the
# libraries it links still build); a folder configured before keeps its own.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target Ombrix
exe=$root/build/bin/Ombrix
if [ ! -x "$exe" ]; then
  echo "example: the program Ombrix was not built ($exe is missing)" >&2
  exit 1
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/ombrix-example.XXXXXX")
export PYTHONPATH=$root/tests/ombrix
/usr/bin/python3 -m synth generate --inputs examples --out "$out"

cd "$out"
set +e
"$exe" example > ombrix.out 2>&1
rc=$?
set -e

echo
echo "example: folder $out"
echo "example: files made:"
for f in example.hkl example.qev example.log example.lib; do
  if [ -f "$f" ]; then
    printf '  %-14s %6d lines\n' "$f" "$(wc -l < "$f")"
  else
    printf '  %-14s missing\n' "$f"
  fi
done
for d in Boxes Info Markers Masks; do
  if [ -d "$d" ]; then
    printf '  %-14s %6d files\n' "$d/" "$(find "$d" -type f | wc -l)"
  else
    printf '  %-14s missing\n' "$d/"
  fi
done
echo "  ombrix.out     the program's printed output"
if [ -f example.qev ] && [ ! -s example.qev ]; then
  echo "  (example.qev stays empty: strong reflections are listed there only for the"
  echo "   instruments K21, Calbrin, K5 and K12, and the example's is named SYNTH)"
fi

if [ $rc -ne 0 ]; then
  echo "example: Ombrix failed with exit status $rc; its last lines:" >&2
  tail -5 ombrix.out >&2
  exit 1
fi
/usr/bin/python3 -m synth check --dir "$out" --stdout ombrix.out
