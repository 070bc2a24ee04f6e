# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# Writes a copy of a text file with CR LF line ends, for Windows users.
# Usage: cmake -DIN=<file> -DOUT=<file> -P crlf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
