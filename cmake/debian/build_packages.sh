#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# Builds the three Debian packages (ploxen, libploxen1, libploxen-dev) for
# one architecture the way Debian builds its own: the programs linked with
# the shared library, so that a fix to libploxen1 reaches them, and
# Debian's hardening flags (dpkg-buildflags with hardening=+all: stack
# protector, fortified functions, read-only relocations bound at start), at
# the optimisation level the benchmarks measure (-O3, from the Release
# build type; dpkg-buildflags' own -O2 is dropped).
# Usage: build_packages.sh <build dir> [amd64|arm64|armhf] [cmake options...]
set -euo pipefail
build=$1
arch=${2:-$(dpkg --print-architecture)}
shift $(($# >= 2 ? 2 : 1))
source=$(cd "$(dirname "$0")/../.." && pwd)

toolchain=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  case "$arch" in
    arm64) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/aarch64-linux-gnu.cmake") ;;
    armhf) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/arm-linux-gnueabihf.cmake") ;;
    *) echo "build_packages.sh: no toolchain for $arch" >&2; exit 2 ;;
  esac
fi

flags() {
  DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=$arch dpkg-buildflags --get "$1" 2>/dev/null |
    sed -e 's/-O2//g'
}
cppflags=$(flags CPPFLAGS)
ldflags=$(flags LDFLAGS)

cmake -S "$source" -B "$build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DPLOXEN_PROGRAMS_SHARED=ON -DPLOXEN_TESTS=OFF -DPLOXEN_BENCHMARKS=OFF -DPLOXEN_PC_PREFIX=/usr -DPLOXEN_PACKAGE_STRIP=ON \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $cppflags" -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" "$@" >/dev/null
cmake --build "$build" -j2
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
