#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there: the
# program, which lists the sample archive; a manual page that renders
# without warnings; and the library, through the two examples built against
# the installed tree alone (the C++ one, in C++17, with find_package; the C
# one with pkg-config, shared and static, and from a C-only CMake project
# with the static target), which must save the same bytes as the program.
# The shared library exports C names only.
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
# The C++ layer on its own terms: C++17, strict.
if command -v c++ >/dev/null; then
  c++ -std=c++17 -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$prefix/include" "$source/examples/list_and_save.cpp"
fi
# Static, with what pkg-config --static adds: the static library's
# definition and the C++ run-time, linked by the C compiler.
PKG_CONFIG_PATH=$libdir/pkgconfig cc -std=c99 -Wall -Wextra -Werror -o "$scratch/example/list_and_save_c_static" \
  "$source/examples/list_and_save.c" $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --static --cflags ploxen) \
  "$libdir/libploxen.a" $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --static --libs-only-l ploxen | sed 's/-lploxen//')
# A project that knows only C, linking the static target.
mkdir -p "$scratch/c-only"
cat >"$scratch/c-only/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.20)
project(c_only LANGUAGES C)
find_package(ploxen 1 REQUIRED)
add_executable(list_and_save_c_cmake "$source/examples/list_and_save.c")
target_link_libraries(list_and_save_c_cmake PRIVATE ploxen::ploxen_static)
END
cmake -S "$scratch/c-only" -B "$scratch/c-only/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/c-only/build" >/dev/null
cp "$scratch/c-only/build/list_and_save_c_cmake" "$scratch/example/"
for static in list_and_save_c_static list_and_save_c_cmake; do
  ! ldd "$scratch/example/$static" | grep -q libploxen || { echo "$static links the shared library"; exit 1; }
done

# Only the C interface is exported (and the version node of its names).
others=$(nm -D --defined-only "$libdir/libploxen.so" | awk '{print $3}' | grep -v -e '^ploxen_' -e '^PLOXEN_1$' || true)
[ -z "$others" ] || { echo "the shared library exports more than the C interface:"; echo "$others"; exit 1; }

mkdir -p "$scratch/by-program" "$scratch/by-c" "$scratch/by-cpp" "$scratch/by-c_static" "$scratch/by-c_cmake"
(cd "$scratch/by-program" && "$prefix/bin/ploxen" "/n$source/samples/gen1/resource.000" \
  "$(realpath --relative-to=. "$source/samples/gen1/resource.map")" 2 >/dev/null)
for example in c cpp c_static c_cmake; do
  listing=$(cd "$scratch/by-$example" && LD_LIBRARY_PATH=$libdir "$scratch/example/list_and_save_$example" \
    "$source/samples/gen1/resource.map" "$source/samples/gen1/resource.000" 2)
  grep -q "^  #2 id 12 at 136$" <<<"$listing" || { echo "the $example example did not list the sample:"; echo "$listing"; exit 1; }
  cmp "$scratch/by-program/12.scr" "$scratch/by-$example/12.scr" ||
    { echo "the $example example saved other bytes than the program"; exit 1; }
done
echo "install test passed"
