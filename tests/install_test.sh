#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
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
# Static, through the ploxen-static module: the static library, its
# definition and the C++ run-time, linked by the C compiler.
export PKG_CONFIG_PATH=$libdir/pkgconfig
cc -std=c99 -Wall -Wextra -Werror -o "$scratch/example/list_and_save_c_static" \
  "$source/examples/list_and_save.c" $(pkg-config --cflags --libs ploxen-static)
# The static library inside a shared object (a plugin, a language's
# extension module), which a program then loads.
cat >"$scratch/plugin.c" <<'END'
#include <ploxen/ploxen.h>
const char* plugin_library_version(void) { return ploxen_version(); }
END
cat >"$scratch/host.c" <<'END'
#include <stdio.h>
const char* plugin_library_version(void);
int main(void) { return puts(plugin_library_version()) < 0; }
END
cc -shared -fPIC -o "$scratch/libplugin.so" "$scratch/plugin.c" $(pkg-config --cflags --libs ploxen-static)
cc -o "$scratch/host" "$scratch/host.c" -L"$scratch" -lplugin
[ "$(LD_LIBRARY_PATH=$scratch "$scratch/host")" = "$(sed -n 's/^Version: //p' "$libdir/pkgconfig/ploxen.pc")" ] ||
  { echo "a plugin built on the static library did not run"; exit 1; }
! ldd "$scratch/libplugin.so" | grep -q libploxen || { echo "the plugin needs the shared library"; exit 1; }
# A project that knows only C, linking the static target.
mkdir -p "$scratch/c-only"
cat >"$scratch/c-only/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.20)
project(c_only LANGUAGES C)
find_package(ploxen 1 REQUIRED)
add_executable(list_and_save_c_cmake "$source/examples/list_and_save.c")
target_link_libraries(list_and_save_c_cmake PRIVATE ploxen::ploxen_static)
END
cat >>"$scratch/c-only/CMakeLists.txt" <<END
add_library(plugin MODULE "$scratch/plugin.c")
target_link_libraries(plugin PRIVATE ploxen::ploxen_static)
END
cmake -S "$scratch/c-only" -B "$scratch/c-only/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/c-only/build" >/dev/null
cp "$scratch/c-only/build/list_and_save_c_cmake" "$scratch/example/"
for static in list_and_save_c_static list_and_save_c_cmake; do
  ! ldd "$scratch/example/$static" | grep -q libploxen || { echo "$static links the shared library"; exit 1; }
done

# Only the C interface is exported (and the version nodes of its names).
others=$(nm -D --defined-only "$libdir/libploxen.so" | awk '{print $3}' | grep -v -e '^ploxen_' -e '^PLOXEN_1\(\.[0-9]*\)\?$' || true)
[ -z "$others" ] || { echo "the shared library exports more than the C interface:"; echo "$others"; exit 1; }

# What the library calls: no unwinding (it is built without exceptions)
# and nothing that creates, empties or removes a file (outputs are the
# programs'). Other compilers, processors and sanitizers bring calls of
# their own, so the list is checked on the release build of g++ for x86-64.
if [ "$(uname -m)" = x86_64 ] && grep -q '^CMAKE_CXX_COMPILER_ID:.*=GNU$\|^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" &&
  [ "$(grep -c '^CMAKE_CXX_COMPILER_ID:.*=GNU$\|^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt")" = 2 ]; then
  imported=$(nm -D --undefined-only "$libdir/libploxen.so" | awk '{print $2}' | sed 's/@.*//')
  forbidden=$(grep -x -E '_Unwind_Resume|__cxa_throw|__cxa_begin_catch|__gxx_personality_v0|unlink|unlinkat|remove|rename|renameat|ftruncate(64)?|truncate(64)?|creat(64)?|write|fopen(64)?|mkstemp(64)?' <<<"$imported" || true)
  [ -z "$forbidden" ] || { echo "the shared library calls what it must not:"; echo "$forbidden"; exit 1; }
fi

# Symbol versions: each minor release's names in a node of their own.
# Libraries as 1.0.0 and 1.1.0 exported them are linked here from the
# installed static library with those releases' version scripts.
sed -n 's/^ \(ploxen_[a-z0-9_]*\)@PLOXEN_1 1\.0\.0$/\1;/p' "$source/cmake/debian/symbols" >"$scratch/names-1.0"
printf 'PLOXEN_1 {\n global:\n%s\n local: *;\n};\n' "$(cat "$scratch/names-1.0")" >"$scratch/as-1.0.version"
printf 'PLOXEN_1 {\n global: ploxen_*;\n local: *;\n};\n' >"$scratch/as-1.1.version"
for release in 1.0 1.1; do
  mkdir -p "$scratch/lib-$release"
  c++ -shared -o "$scratch/lib-$release/libploxen.so.1" -Wl,-soname,libploxen.so.1 -Wl,--whole-archive \
    "$libdir/libploxen.a" -Wl,--no-whole-archive -Wl,--version-script="$scratch/as-$release.version"
  ln -sf libploxen.so.1 "$scratch/lib-$release/libploxen.so"
done
cat >"$scratch/uses-1.1.c" <<'END'
#include <stdio.h>
#include <ploxen/ploxen.h>
int main(void) { return printf("ran: %d\n", ploxen_tally_decoding(NULL, NULL)) < 0; }
END
cc -o "$scratch/uses-1.1-built-on-this" "$scratch/uses-1.1.c" $(pkg-config --cflags --libs ploxen)
cc -o "$scratch/uses-1.1-built-on-1.1.0" "$scratch/uses-1.1.c" -I"$prefix/include" -L"$scratch/lib-1.1" -lploxen
# A program built against this library, on a 1.0 library: refused by the
# loader, which names the version missing, before it runs.
set +e
refused=$(LD_LIBRARY_PATH=$scratch/lib-1.0 "$scratch/uses-1.1-built-on-this" 2>&1)
status=$?
set -e
[ "$status" != 0 ] && grep -q "PLOXEN_1.1' not found" <<<"$refused" && ! grep -q "ran:" <<<"$refused" ||
  { echo "a program needing 1.1 ran on a 1.0 library (status $status):"; echo "$refused"; exit 1; }
# A program built against 1.1.0 (its names in PLOXEN_1) runs on this library.
[ "$(LD_LIBRARY_PATH=$libdir "$scratch/uses-1.1-built-on-1.1.0")" = "ran: 12" ] ||
  { echo "a program built against 1.1.0 does not run on this library"; exit 1; }
# A program that needs nothing newer than 1.0 runs on the 1.0 library.
cat >"$scratch/uses-1.0.c" <<'END'
#include <stdio.h>
#include <ploxen/ploxen.h>
int main(void) { return printf("%d\n", ploxen_version_compatible(PLOXEN_VERSION_NUMBER)) < 0; }
END
cc -o "$scratch/uses-1.0" "$scratch/uses-1.0.c" $(pkg-config --cflags --libs ploxen)
[ "$(LD_LIBRARY_PATH=$scratch/lib-1.0 "$scratch/uses-1.0")" = 1 ] ||
  { echo "a program needing only 1.0 does not run on a 1.0 library"; exit 1; }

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
