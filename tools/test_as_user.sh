#!/usr/bin/env bash
# The tests whose outcome depends on the user who runs them (the CTest label
# and the pytest mark "privileged", docs/DEVELOPING.md) once more as an
# ordinary user, on the build tools/test.sh made (build/):
#   tools/test_as_user.sh
# Run as root, it makes the user (vtlo-test, or the one VTLO_TEST_USER
# names: a system account without a home, made once and kept), lends it the
# build folder for the run (its owner is given back at the end) and runs the
# tests as that user, with a home and a temporary folder of its own (200
# characters long; removed at the end) and the suite's VTLO_* variables as
# they are. The sources stay root's: a test that writes where an ordinary
# user may not fails here. Where the user cannot reach the checkout (a
# folder on the way that others may not pass through), the run takes a mount
# namespace of its own in which only the way to the checkout is opened. Run
# as an ordinary user, it has nothing to add: tools/test.sh ran every test as
# one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build
jobs=$(nproc)
USER_NAME=${VTLO_TEST_USER:-vtlo-test}

bash tools/setup.sh
if [ "$(id -u)" -ne 0 ]; then
  echo "test_as_user: $(id -un) is an ordinary user already: tools/test.sh ran every test as one"
  exit 0
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "test_as_user: no build in $root/$build: run tools/test.sh first" >&2
  exit 1
fi
if ! id -u "$USER_NAME" >/dev/null 2>&1; then
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$USER_NAME"
fi
uid=$(id -u "$USER_NAME")
gid=$(id -g "$USER_NAME")
if [ "$uid" -eq 0 ]; then
  echo "test_as_user: $USER_NAME is root, not an ordinary user" >&2
  exit 1
fi

as_user() {
  setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$@"
}

# A folder on the way to the checkout that the user may not pass through:
# in a mount namespace of the run's own, a tmpfs over the highest such
# folder holds the way to the checkout alone, and the checkout is bound
# there at its own path (the build's paths stay as they were).
if ! as_user test -r "$root/pytest.ini"; then
  if [ -z "${VTLO_TEST_AS_USER_NAMESPACE:-}" ]; then
    exec env VTLO_TEST_AS_USER_NAMESPACE=1 unshare --mount --propagation private bash "$root/tools/test_as_user.sh"
  fi
  closed=
  part=
  IFS=/ read -ra names <<< "${root#/}"
  for n in "${names[@]}"; do
    part="$part/$n"
    if ! as_user test -x "$part"; then closed=$part; break; fi
  done
  if [ -z "$closed" ]; then
    echo "test_as_user: $USER_NAME cannot read $root/pytest.ini" >&2
    exit 1
  fi
  stash=$(mktemp -d -p /tmp)
  mount --bind "$root" "$stash"
  mount -t tmpfs -o mode=0755 tmpfs "$closed"
  mkdir -p "$root"
  mount --bind "$stash" "$root"
  echo "test_as_user: $closed is closed to $USER_NAME: the checkout is reached through a tmpfs over it"
fi

# The user's own folder, under the temporary folder (or /tmp, where the
# user cannot reach that): its home, and its temporary folder, 200
# characters long as an ordinary user's often is (a TMPDIR under a home or a
# scratch area), so that a test that holds only in a short one fails here.
tmp_root=${TMPDIR:-/tmp}
mkdir -p "$tmp_root"
if ! as_user test -x "$tmp_root"; then tmp_root=/tmp; fi
work=$(mktemp -d "$tmp_root/vtlo-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
user_tmp=$(bash tools/long_tmpdir.sh "$work" 200)
chown -R "$uid:$gid" "$work"
if ! as_user test -w "$work/home" || ! as_user test -w "$user_tmp"; then
  echo "test_as_user: $USER_NAME cannot write $work" >&2
  exit 1
fi

owner=$(stat -c %u:%g "$build")
give_back() {
  chown -R "$owner" "$build"
  rm -rf "$work"
}
trap give_back EXIT
chown -R "$uid:$gid" "$build"

# A clean environment of the user's, with the suite's own variables (VTLO_*:
# a test seam, a sweep's sample) as they are.
env_of_user=(env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 HOME="$work/home" TMPDIR="$user_tmp"
             USER="$USER_NAME" LOGNAME="$USER_NAME" OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}")
while IFS= read -r var; do
  env_of_user+=("$var=${!var}")
done < <(compgen -e | grep '^VTLO_' | grep -v '^VTLO_BUILD_DIR$' || true)
echo "test_as_user: the privileged tests as $USER_NAME (uid $uid), in a temporary folder of ${#user_tmp} characters"
as_user "${env_of_user[@]}" ctest --test-dir "$build" -L privileged -j "$jobs" --output-on-failure
# No cache in the sources, which are root's; any non-zero status fails the
# run, 5 (no test collected) included. The skip lines name what they lack.
as_user "${env_of_user[@]}" VTLO_BUILD_DIR="$root/$build" /usr/bin/python3 -m pytest -q -rfEs -n "$jobs" \
  -p no:cacheprovider -m privileged tests/python
