#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# The Python package, installed as the README says into a fresh virtual
# environment in the build folder (no download: the build tools come from
# the system), then its pytest tests, which compare the archive reader with
# the program's saved files. Skipped (status 77) where Debian's
# python3-venv, python3-setuptools, python3-wheel or python3-pytest is missing.
# Usage: python_test.sh <build dir> <source dir>
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3  # the system's, whose packages the tools come in
if ! "$python" -c "import ensurepip, venv, setuptools, wheel, pytest" 2>/dev/null; then
  echo "python3-venv, python3-setuptools, python3-wheel or python3-pytest is missing: Python test skipped"
  exit 77
fi
venv=$build/python-venv
rm -rf "$venv"
"$python" -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --no-index --no-build-isolation --quiet --disable-pip-version-check "$source/python"
cd "$source/python/tests"
PLOXEN_EXE=$build/ploxen "$venv/bin/python" -m pytest -q -p no:cacheprovider
