#!/usr/bin/env bash
# Builds and runs every benchmark under bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target bench
for b in build/bench/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
# Benchmarks of whole program runs, written in Python (Debian's interpreter):
# they make their data once into build/bench-cache and reuse it.
cmake --build build -j "$(nproc)" --target Ombrix Tunor Ortel
for b in bench/*.py; do
  [ -f "$b" ] || continue
  echo "== $(basename "$b" .py)"
  /usr/bin/python3 "$b" --build build
done
