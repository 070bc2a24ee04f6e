// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Bytes as a hex dump: each line an offset, sixteen bytes in hex in two
// groups of eight, and the same bytes as text, printable ASCII as itself and
// anything else as a dot.

/** The dump of `bytes`, whose first byte sits at `start`; lines joined with "\n". */
export function hexDump(bytes, start = 0) {
  const lines = [];
  for (let at = 0; at < bytes.length; at += 16) {
    const row = bytes.subarray(at, at + 16);
    let hex = '';
    let text = '';
    for (let i = 0; i < 16; ++i) {
      if (i === 8) hex += ' ';
      hex += i < row.length ? `${row[i].toString(16).padStart(2, '0')} ` : '   ';
      if (i < row.length) text += row[i] >= 0x20 && row[i] < 0x7f ? String.fromCharCode(row[i]) : '.';
    }
    lines.push(`${(start + at).toString(16).padStart(8, '0')}  ${hex} |${text}|`);
  }
  return lines.join('\n');
}
