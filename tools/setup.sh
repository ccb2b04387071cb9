#!/usr/bin/env bash
# Installs the Debian packages the suite builds and tests with.
# Packages already present are skipped, so a second run is quick.
# Must run as root (or through sudo) on Debian 12.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake make ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libhdf5-dev hdf5-tools zlib1g-dev
  python3-dev python3-numpy
  # run time: the compressed-numor unpacker
  p7zip-full
  # tests and oracles
  ncompress
  python3-pytest python3-pytest-xdist python3-pytest-timeout python3-h5py python3-scipy python3-gemmi python3-spglib python3-cctbx python3-sympy python3-mpmath
  python3-pymatgen
  python3-pyfai
  # fuzzing (tools/fuzz.sh): clang with libFuzzer and the sanitizers, its OpenMP
  clang libclang-rt-14-dev libomp-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
