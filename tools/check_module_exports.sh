#!/usr/bin/env bash
# Checks Python extension modules: each exports only PyInit_<name> (nm -D),
# needs no libpython (ldd) and contains no vtlopy_finalize.
#   tools/check_module_exports.sh name=path/to/module.so ...
set -uo pipefail
status=0
[ $# -gt 0 ] || { echo "no modules given"; exit 1; }
for arg in "$@"; do
  name=${arg%%=*}
  file=${arg#*=}
  if [ ! -f "$file" ]; then echo "$name: $file missing"; status=1; continue; fi
  exports=$(nm -D --defined-only "$file" | awk '{print $NF}' | sort -u)
  if [ "$exports" != "PyInit_$name" ]; then
    echo "$name exports more than PyInit_$name:"; echo "$exports" | head -20; status=1
  fi
  if ldd "$file" | grep -q libpython; then echo "$name links libpython"; status=1; fi
  if nm -C "$file" 2>/dev/null | grep -q vtlopy_finalize; then echo "$name contains vtlopy_finalize"; status=1; fi
  echo "$name: checked"
done
exit $status
