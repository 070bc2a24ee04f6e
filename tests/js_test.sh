#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# The JavaScript package: the library built for WebAssembly, then the
# package's Node tests (node --test), which compare archive reads with this
# build's program and install the `npm pack` tarball into an empty project;
# or the page, built and opened in headless Chromium and Firefox. Skipped (status 77)
# where Node 18 or later, npm, clang's WebAssembly target (Debian's
# wasi-libc, libc++-dev-wasm32 and libclang-rt-dev-wasm32), the tools
# `npm ci` installs, or Chromium are missing; PLOXEN_REQUIRE_JS=1 (CI)
# turns a skip into a failure.
# Usage: js_test.sh package|page <build dir> <source dir> [ON: warnings are errors]
set -euo pipefail
what=$1
build=$(realpath "$2")
source=$(realpath "$3")
werror=${4:-OFF}

skip() {
  echo "$1: JavaScript $what test skipped"
  [ "${PLOXEN_REQUIRE_JS:-0}" = 1 ] && exit 1
  exit 77
}
command -v node >/dev/null || skip "no node"
node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 18 ? 0 : 1)' || skip "Node is older than 18"
command -v npm >/dev/null || skip "no npm"
export PLOXEN_EXE=$build/ploxen PLOXEN_BUILD=$build

if [ "$what" = package ]; then
  printf '#include <new>\nint main() { return *new (std::nothrow) int(0); }\n' |
    clang++ --target=wasm32-wasi -x c++ - -o "$build/wasm-probe.wasm" 2>/dev/null ||
    skip "clang cannot build for wasm32-wasi"
  node "$source/js/scripts/build.mjs" "$build/wasm" -DPLOXEN_WERROR="$werror" >/dev/null
  cd "$source/js"
  node --test test/*.test.mjs
else
  [ -f "$source/js/src/wasm.js" ] || skip "no WebAssembly module (the package's test builds it)"
  [ -d "$source/web/node_modules/puppeteer-core" ] || skip "the page's tools are missing (npm ci in web/)"
  [ -n "${CHROMIUM:-}" ] || command -v chromium >/dev/null || skip "no Chromium (on Debian: apt-get install chromium)"
  # Without Firefox the page's tests run in Chromium alone, except in CI.
  if [ "${PLOXEN_REQUIRE_JS:-0}" = 1 ] && [ -z "${FIREFOX:-}" ] && ! command -v firefox-esr >/dev/null; then
    skip "no Firefox (on Debian: apt-get install firefox-esr)"
  fi
  cd "$source/web"
  node --test test/*.test.mjs
fi
