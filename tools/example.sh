#!/usr/bin/env bash
# The shipped examples: each makes small synthetic inputs with a known answer
# (by the tests' generators, in seconds) in a new folder under the temporary
# folder, runs one program there as the README says, prints the folder, the
# files made and a short summary, and checks the outcome against the known
# answer. Exit status 0 only when every example run succeeded and agreed.
#
#   tools/example.sh [--keep] [--build DIR] [PROGRAM | all]
#
# Without PROGRAM: the Ombrix example (the main job: the job, instrument and
# crystal files under examples/ and three scans made from them). PROGRAM is
# one of the names below; all runs every example in turn. The folders are
# removed at the end unless --keep is given. --build DIR takes the programs
# of an existing build folder and builds nothing (the machine is not set up
# either).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

PROGRAMS=(Ombrix Ortel Tunor Tarvo TarvoLegacy Polvex Ostrel Brethil Lumeth Corvane Soltren Tessaly
          py_vtlo_sxtal_geom py_vtlo_vtk)

usage() {
  echo "usage: tools/example.sh [--keep] [--build DIR] [PROGRAM | all]" >&2
  echo "PROGRAM: ${PROGRAMS[*]}" >&2
  exit 2
}

keep=0
what=Ombrix
build=
while [ $# -gt 0 ]; do
  case $1 in
    --keep) keep=1 ;;
    --build) [ $# -ge 2 ] || usage; build=$(cd "$2" && pwd); shift ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) what=$1 ;;
  esac
  shift
done
if [ "$what" = all ]; then
  chosen=("${PROGRAMS[@]}")
else
  found=0
  for p in "${PROGRAMS[@]}"; do [ "$p" = "$what" ] && found=1; done
  [ $found -eq 1 ] || { echo "example: unknown program $what" >&2; usage; }
  chosen=("$what")
fi

if [ -z "$build" ]; then
  bash tools/setup.sh
  # New build folders use Ninja (it compiles a target's sources while the
  # libraries it links still build); a folder configured before keeps its own.
  export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$(nproc)" --target "${chosen[@]}"
  build=$root/build
fi
bin=$build/bin
export PYTHONPATH=$root/tools:$root/tests/ombrix

# The README's snippets run from the top folder, where build/ is the build;
# for another build folder, from a scratch folder whose build/ links to it.
snippet_dir() {
  if [ "$build" = "$root/build" ]; then
    echo "$root"
  else
    mkdir -p "$1/.top" && ln -sfn "$build" "$1/.top/build" && echo "$1/.top"
  fi
}

# The command line of each example, run in its folder as the README gives it.
command_of() {
  case $1 in
    Ortel) echo "Ortel example.dat" ;;
    Tunor) echo "Tunor job.vtl" ;;
    Tarvo) echo "Tarvo r" ;;
    TarvoLegacy) echo "TarvoLegacy r" ;;
    Polvex) echo "Polvex" ;;
    Ostrel) echo "Ostrel" ;;
    Brethil) echo "Brethil brethil.vtl" ;;
    Lumeth) echo "Lumeth lumeth.vtl" ;;
    Corvane) echo "Corvane corvane.vtl" ;;
    Soltren) echo "Soltren soltren.vtl" ;;
    Tessaly) echo "Tessaly" ;;
  esac
}

# Runs one program's example in a new folder; its status is the check's.
run_example() {
  local prog=$1 out rc=0 status=0
  out=$(mktemp -d "${TMPDIR:-/tmp}/$prog-example.XXXXXX")
  if [ "$prog" = Ombrix ]; then
    run_ombrix "$out" || status=$?
  else
    if ! /usr/bin/python3 -m example_kit make "$prog" "$out"; then
      echo "example: the inputs of $prog could not be made"
      rm -rf "$out"
      return 1
    fi
    case $prog in
      py_vtlo_sxtal_geom)
        echo "example: running the README's snippet, then index.py in $out"
        set +e
        { (cd "$(snippet_dir "$out")" && bash "$out/snippet.sh") &&
          (cd "$out" && PYTHONPATH=$build/python /usr/bin/python3 index.py); } > "$out/$prog.out" 2>&1
        rc=$?
        set -e ;;
      py_vtlo_vtk)
        echo "example: running the README's snippet with SCAN=$out/scan.nxs"
        set +e
        (cd "$(snippet_dir "$out")" && SCAN=$out/scan.nxs bash "$out/snippet.sh") > "$out/$prog.out" 2>&1
        rc=$?
        set -e ;;
      *)
        local cmd
        cmd=$(command_of "$prog")
        echo "example: running $cmd in $out"
        set +e
        # shellcheck disable=SC2086
        (cd "$out" && "$bin/"$cmd < /dev/null) > "$out/$prog.out" 2>&1
        rc=$?
        set -e ;;
    esac
    if [ $rc -ne 0 ]; then
      echo "example: $prog ended with exit status $rc; its last lines:"
      tail -5 "$out/$prog.out" | sed 's/^/  | /'
    fi
    /usr/bin/python3 -m example_kit check "$prog" "$out" "$out/$prog.out" "$rc" || status=$?
  fi
  if [ $keep -eq 1 ]; then
    echo "example: folder kept: $out"
  else
    rm -rf "$out"
    echo "example: folder removed (--keep keeps it)"
  fi
  return $status
}

# The main job: Ombrix on three scans made from the files under examples/.
run_ombrix() {
  local out=$1 rc f d
  /usr/bin/python3 -m synth generate --inputs examples --out "$out" || return 1
  set +e
  (cd "$out" && "$bin/Ombrix" example > ombrix.out 2>&1)
  rc=$?
  set -e
  echo
  echo "example: folder $out"
  echo "example: files made:"
  for f in example.hkl example.qev example.log example.lib; do
    if [ -f "$out/$f" ]; then
      printf '  %-14s %6d lines\n' "$f" "$(wc -l < "$out/$f")"
    else
      printf '  %-14s missing\n' "$f"
    fi
  done
  for d in Boxes Info Markers Masks; do
    if [ -d "$out/$d" ]; then
      printf '  %-14s %6d files\n' "$d/" "$(find "$out/$d" -type f | wc -l)"
    else
      printf '  %-14s missing\n' "$d/"
    fi
  done
  echo "  ombrix.out     the program's printed output"
  if [ -f "$out/example.qev" ] && [ ! -s "$out/example.qev" ]; then
    echo "  (example.qev stays empty: strong reflections are listed there only for the"
    echo "   instruments K21, Calbrin, K5 and K12, and the example's is named SYNTH)"
  fi
  if [ $rc -ne 0 ]; then
    echo "example: Ombrix failed with exit status $rc; its last lines:" >&2
    tail -5 "$out/ombrix.out" >&2
    return 1
  fi
  /usr/bin/python3 -m synth check --dir "$out" --stdout "$out/ombrix.out"
}

failed=()
for prog in "${chosen[@]}"; do
  [ ${#chosen[@]} -gt 1 ] && echo && echo "== $prog"
  start=$SECONDS
  if run_example "$prog"; then
    [ ${#chosen[@]} -gt 1 ] && echo "== $prog: agrees ($((SECONDS - start)) s)"
  else
    failed+=("$prog")
    [ ${#chosen[@]} -gt 1 ] && echo "== $prog: FAILED ($((SECONDS - start)) s)"
  fi
done
if [ ${#chosen[@]} -gt 1 ]; then
  echo
  echo "example: $(( ${#chosen[@]} - ${#failed[@]} )) of ${#chosen[@]} examples agree with their known answer"
  [ ${#failed[@]} -eq 0 ] || echo "example: failed: ${failed[*]}"
fi
[ ${#failed[@]} -eq 0 ]
