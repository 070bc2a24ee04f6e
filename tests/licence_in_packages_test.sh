#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# Every package that leaves the project carries the licence: the Python
# wheel, the npm tarball, the Windows ZIP (as Windows text, with the
# notices of the runtime linked in) and each Debian package's copyright file.
# Usage: licence_in_packages_test.sh <wheel> <Windows ZIP> <Debian package>...
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
wheel=$(realpath "$1") zip=$(realpath "$2")
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*"; exit 1; }

unzip -p "$wheel" '*.dist-info/LICENSE' | cmp - "$source/LICENSE" || fail "$wheel: no LICENSE, or another"
unzip -p "$wheel" '*.dist-info/METADATA' | grep -qx 'License: MIT' || fail "$wheel: its metadata names no licence"

(cd "$source/js" && npm pack --silent --pack-destination "$scratch" >/dev/null)
tarball=$(ls "$scratch"/ploxen-*.tgz)
tar -xzOf "$tarball" package/LICENSE | cmp - "$source/LICENSE" || fail "$tarball: no LICENSE, or another"
tar -xzOf "$tarball" package/THIRD-PARTY.txt | cmp - "$source/doc/third-party.txt" ||
  fail "$tarball: no THIRD-PARTY.txt, or another"

mkdir "$scratch/zip" && (cd "$scratch/zip" && cmake -E tar xf "$zip")
for name in LICENSE THIRD-PARTY; do
  text=$(ls "$scratch"/zip/*/"$name.txt")
  grep -q $'\r$' "$text" || fail "$zip: $name.txt has no CR LF line ends"
  tr -d '\r' <"$text" | cmp - "$source/$( [ "$name" = LICENSE ] && echo LICENSE || echo doc/third-party.txt)" ||
    fail "$zip: $name.txt is not the project's"
done

for deb in "$@"; do
  deb=$(realpath "$deb")
  package=$(dpkg-deb -f "$deb" Package)
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/copyright" | cmp - "$source/doc/copyright" ||
    fail "$deb: no copyright file, or another"
done
grep -q 'Permission is hereby granted' "$source/doc/copyright" || fail "doc/copyright holds no licence text"
echo "the licence is in the wheel, the npm tarball, the Windows ZIP and $# Debian packages"
