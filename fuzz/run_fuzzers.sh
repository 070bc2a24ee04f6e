#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang, writes their seed corpora, replays the
# kept regression inputs and every seed, then fuzzes each target for the
# given time (0: replay only).
# Usage: fuzz/run_fuzzers.sh [build dir] [seconds per target] [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p "${1:-build-fuzz}"
build=$(realpath "${1:-build-fuzz}")  # absolute: the whole-run target changes directory
seconds=${2:-60}
shift $(( $# > 2 ? 2 : $# ))
targets=("${@:-lzs dcl stream pack run}")
read -r -a targets <<<"${targets[*]}"

CXX=clang++ cmake -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOXEN_FUZZ=ON \
  -DPLOXEN_TESTS=OFF -DPLOXEN_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j2 --target lzs_fuzz dcl_fuzz stream_fuzz pack_fuzz run_fuzz make_fuzz_corpus >/dev/null

seeds="$build/seeds"
rm -rf "$seeds"
"$build/fuzz/make_fuzz_corpus" "$seeds"

for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  regressions="$PWD/fuzz/regressions/$target"
  mkdir -p "$corpus"
  # Every input that once failed must pass now.
  if compgen -G "$regressions/*" >/dev/null; then
    "$build/fuzz/${target}_fuzz" "$regressions"/* >"$build/${target}-regressions.log" 2>&1 || {
      cat "$build/${target}-regressions.log"
      echo "${target}_fuzz: a kept regression input fails"
      exit 1
    }
  fi
  # Every seed once, so that each shape the encoders make is checked on
  # every run, however short the fuzzing after it.
  "$build/fuzz/${target}_fuzz" -runs=0 "$seeds/$target" >"$build/${target}-seeds.log" 2>&1 || {
    grep -E -A20 '^==[0-9]+==|runtime error|SUMMARY' "$build/${target}-seeds.log" | head -60
    echo "${target}_fuzz: a seed input fails"
    exit 1
  }
  [ "$seconds" -gt 0 ] || continue
  echo "-- ${target}_fuzz for ${seconds}s"
  log="$build/${target}-fuzz.log"
  status=0
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/${target}-" "$corpus" "$seeds/$target" >"$log" 2>&1 || status=$?
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" || true
  if [ "$status" -ne 0 ]; then
    grep -E -A20 '^==[0-9]+==|runtime error|SUMMARY' "$log" | head -60
    echo "${target}_fuzz found a failure (status $status); the input is under $build/${target}-*"
    exit 1
  fi
done
