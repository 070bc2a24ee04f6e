#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# The promise to 1.0 callers, checked by abidiff (Debian's abigail-tools):
# the shared library of the commit that declared 1.0.0 and this one, both
# built with debugging information, differ by added functions alone, none
# removed or changed.
# Usage: abi_check.sh <work dir> <source dir>
set -euo pipefail
work=$1
source=$(realpath "$2")
release=d5f8b59  # libploxen 1.0.0
rm -rf "$work"
mkdir -p "$work/old"
git -C "$source" archive "$release" | tar -x -C "$work/old"
for side in old new; do
  tree=$work/old
  [ "$side" = new ] && tree=$source
  cmake -S "$tree" -B "$work/$side-build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOXEN_TESTS=OFF \
    -DPLOXEN_BENCHMARKS=OFF >/dev/null
  cmake --build "$work/$side-build" -j2 --target ploxen_shared >/dev/null
done
set +e
report=$(abidiff --headers-dir1 "$work/old/include" --headers-dir2 "$source/include" \
  "$work/old-build/libploxen.so.1" "$work/new-build/libploxen.so.1")
status=$?
set -e
echo "$report"
# abidiff's status: bit 1 an error, 2 a usage error, 4 a change (added
# functions are one), 8 an incompatible change.
if (( status & 11 )) || ! grep -q "^Functions changes summary: 0 Removed, 0 Changed" <<<"$report" ||
  ! grep -q "^Variables changes summary: 0 Removed, 0 Changed" <<<"$report"; then
  echo "abi_check.sh: the library removed or changed what 1.0.0 exported (abidiff status $status)"
  exit 1
fi
