#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# The text files of the Windows ZIP: every line ends in CR LF, and no word
# is broken across lines with a hyphen.
# Usage: windows_text_test.sh <file>...
set -euo pipefail
for file in "$@"; do
  [ -s "$file" ] || { echo "$file: missing or empty"; exit 1; }
  lines=$(tr -cd '\n' <"$file" | wc -c)
  crlf=$(grep -c $'\r$' "$file" || true)
  [ "$lines" -eq "$crlf" ] || { echo "$file: $((lines - crlf)) of $lines lines do not end in CR LF"; exit 1; }
  if grep -nE $'[A-Za-z]-\r$' "$file"; then
    echo "$file: a word is broken across lines"
    exit 1
  fi
done
echo "Windows text files: CR LF line ends, no hyphenated breaks"
