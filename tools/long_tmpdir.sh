#!/usr/bin/env bash
# A temporary folder with a long path, to run the tests in:
#   tools/long_tmpdir.sh PARENT [LENGTH]
# makes, inside the folder PARENT (which must exist), nested folders until
# the innermost one's path is LENGTH characters long (default 200: a TMPDIR
# under a home or a scratch area, pytest's folders below it) and prints that
# path. The caller owns PARENT and removes it with what it holds:
#   parent=$(mktemp -d); TMPDIR=$(tools/long_tmpdir.sh "$parent") tools/test.sh; rm -rf "$parent"
# A PARENT as long as LENGTH or longer is printed as it is.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: tools/long_tmpdir.sh PARENT [LENGTH]" >&2
  exit 2
fi
parent=$1
length=${2-200}
case $length in
  '' | *[!0-9]*)
    echo "long_tmpdir: LENGTH must be a number of characters, not '$length'" >&2
    exit 2
    ;;
esac
length=$((10#$length))
if [ ! -d "$parent" ]; then
  echo "long_tmpdir: $parent is not a folder" >&2
  exit 1
fi
path=$(cd "$parent" && pwd -P)
path=${path%/}  # "/" as ""
# Folders of 50 characters (a plausible name, well below the system's 255),
# the last one as long as what is left (up to 51); each adds its "/" too.
name=vtlo-long-temporary-folder-abcdefghijklmnopqrstuvw
while [ $((length - ${#path})) -gt $((${#name} + 2)) ]; do path=$path/$name; done
left=$((length - ${#path}))
last=$name$name
if [ "$left" -ge 2 ]; then path=$path/${last:0:$((left - 1))}; fi
mkdir -p "$path"
echo "$path"
