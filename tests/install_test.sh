#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there: the
# executable, which lists the sample archive, and a manual page that renders
# without warnings.
# Usage: install_test.sh <build dir> <source dir>
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

if ! command -v man >/dev/null; then
  echo "man is missing (on Debian: apt-get install man-db): install test skipped"
  exit 77
fi

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/ploxen" || { echo "no executable installed"; exit 1; }
test -f "$prefix/share/man/man1/ploxen.1" || { echo "no manual page installed"; exit 1; }

warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/ploxen.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }
MANWIDTH=80 man -l "$prefix/share/man/man1/ploxen.1" 2>/dev/null | grep -q "EXIT STATUS" ||
  { echo "manual page does not render"; exit 1; }

cd "$source/samples/gen1"
output=$("$prefix/bin/ploxen" resource.map)
grep -q "^Directory type 130 (script), offs= 17, len= 5 (1 entries) :$" <<<"$output" ||
  { echo "installed ploxen did not list the sample:"; echo "$output"; exit 1; }
echo "install test passed"
