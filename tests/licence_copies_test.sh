#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# The licence's copies, where each package's tools look for it, are the
# root's; the notices of others' work are the same in the npm package's
# copy and in the Debian copyright file's comment as in doc/third-party.txt.
# Usage: licence_copies_test.sh <source dir>
set -euo pipefail
cd "$1"
for copy in LICENSES/MIT.txt python/LICENSE js/LICENSE; do
  cmp LICENSE "$copy" || { echo "$copy differs from LICENSE"; exit 1; }
done
cmp doc/third-party.txt js/THIRD-PARTY.txt || { echo "js/THIRD-PARTY.txt differs from doc/third-party.txt"; exit 1; }
# The copyright file's Comment field, its continuation lines unindented and
# " ." read as an empty line.
comment=$(awk '/^Comment:/ { on = 1; next } on && /^[^ ]/ { exit } on { print }' doc/copyright |
  sed -e 's/^ \.$//' -e 's/^ //')
[ "$comment" = "$(cat doc/third-party.txt)" ] ||
  { echo "doc/copyright's comment differs from doc/third-party.txt"; diff <(echo "$comment") doc/third-party.txt; exit 1; }
grep -q '^License: Expat$' doc/copyright || { echo "doc/copyright names no Expat licence"; exit 1; }
echo "the licence and the notices are the same in every copy"
