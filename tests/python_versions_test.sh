#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# The Python package's one wheel (cp311-abi3) on every CPython it claims:
# Debian's 3.11, and the 3.12 and 3.13 that pyenv built on this machine
# (Debian has no packages of those). Each gets a fresh virtual environment
# with no setuptools and no index, the wheel installed into it, and the
# package's tests run there. pytest is Debian's: pure Python, so the
# system's package folder serves it to the newer interpreters too. A
# missing interpreter fails the run: nothing here is skipped.
# Usage: python_versions_test.sh <wheel> <ploxen program> <scratch dir>
set -euo pipefail
wheel=$(realpath "$1")
program=$(realpath "$2")
mkdir -p "$3"
scratch=$(realpath "$3")
source=$(cd "$(dirname "$0")/.." && pwd)
versions_dir=${PYENV_ROOT:-$HOME/.pyenv}/versions
interpreters=(/usr/bin/python3.11)
for version in 3.12 3.13; do
  found=$(ls -d "$versions_dir/$version".*/bin/"python$version" 2>/dev/null | sort -V | tail -n 1 || true)
  [ -n "$found" ] || { echo "no CPython $version under $versions_dir: the package can't be tested on it"; exit 1; }
  interpreters+=("$found")
done
rm -rf "$scratch" && mkdir -p "$scratch"
for python in "${interpreters[@]}"; do
  version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  echo "== the wheel on CPython $version ($python)"
  venv=$scratch/venv-$version
  "$python" -m venv "$venv"
  "$venv/bin/python" -m pip uninstall --yes --quiet setuptools >/dev/null 2>&1 || true
  "$venv/bin/python" -m pip install --no-index --quiet --disable-pip-version-check "$wheel"
  ! "$venv/bin/python" -c "import setuptools" 2>/dev/null || { echo "setuptools in the $version environment"; exit 1; }
  # The tests import the installed package, never the source tree's.
  (cd "$source/python/tests" && PLOXEN_EXE=$program PYTHONPATH=/usr/lib/python3/dist-packages \
    "$venv/bin/python" -m pytest -q -p no:cacheprovider -W ignore::DeprecationWarning)
done
