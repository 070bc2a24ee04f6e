#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there: the
# program, which lists the sample archive; a manual page that renders
# without warnings; and the library, through the two examples built against
# the installed tree alone (the C++ one with find_package, the C one with
# pkg-config), which must save the same bytes as the program.
# Usage: install_test.sh <build dir> <source dir>
set -euo pipefail
build=$1
source=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

for tool in man pkg-config cc; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (on Debian: apt-get install man-db pkgconf gcc): install test skipped"
    exit 77
  fi
done

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/ploxen" || { echo "no program installed"; exit 1; }
test -x "$prefix/bin/ploxen-stream" || { echo "no ploxen-stream installed"; exit 1; }
for manual in "$prefix/share/man/man1/ploxen.1.gz" "$prefix/share/man/man1/ploxen-stream.1.gz"; do
  test -f "$manual" || { echo "no manual page $manual installed"; exit 1; }
  warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }
  MANWIDTH=80 man -l "$manual" 2>/dev/null | grep -q "EXIT STATUS" ||
    { echo "manual page $manual does not render"; exit 1; }
done

cd "$source/samples/gen1"
output=$("$prefix/bin/ploxen" resource.map)
grep -q "^Directory type 130 (script), offs= 17, len= 5 (1 entries) :$" <<<"$output" ||
  { echo "installed ploxen did not list the sample:"; echo "$output"; exit 1; }

# The examples, from the installed headers, libraries, CMake and pkg-config files.
libdir=$(dirname "$(find "$prefix" -name 'libploxen.so' | head -n 1)")
cmake -S "$source/examples" -B "$scratch/example" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/example" >/dev/null
PKG_CONFIG_PATH=$libdir/pkgconfig cc -std=c99 -Wall -Wextra -Werror -o "$scratch/example/list_and_save_c" \
  "$source/examples/list_and_save.c" $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs ploxen)

mkdir -p "$scratch/by-program" "$scratch/by-c" "$scratch/by-cpp"
(cd "$scratch/by-program" && "$prefix/bin/ploxen" "/n$source/samples/gen1/resource.000" \
  "$(realpath --relative-to=. "$source/samples/gen1/resource.map")" 2 >/dev/null)
for example in c cpp; do
  listing=$(cd "$scratch/by-$example" && LD_LIBRARY_PATH=$libdir "$scratch/example/list_and_save_$example" \
    "$source/samples/gen1/resource.map" "$source/samples/gen1/resource.000" 2)
  grep -q "^  #2 id 12 at 136$" <<<"$listing" || { echo "the $example example did not list the sample:"; echo "$listing"; exit 1; }
  cmp "$scratch/by-program/12.scr" "$scratch/by-$example/12.scr" ||
    { echo "the $example example saved other bytes than the program"; exit 1; }
done
echo "install test passed"
