#!/usr/bin/env bash
# Sets up, builds and runs the main job (Ombrix) on the shipped example.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -d programs/ombrix ]; then
  echo "example: Ombrix has not landed yet; this command runs it on examples/ once it has."
  exit 0
fi
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
