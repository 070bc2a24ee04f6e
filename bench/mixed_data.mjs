// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The benchmarks' 8 MiB of mixed data: half text (Python's standard
// library sources), half machine code (the system's programs), interleaved
// in 256 KiB pieces.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const SIZE = 8 << 20;
const PIECE = 256 << 10;

function filesOf(folder, take, suffix) {
  const out = [];
  let size = 0;
  for (const name of readdirSync(folder).sort()) {
    if (size >= take) break;
    const path = join(folder, name);
    try {
      if (!statSync(path).isFile() || (suffix && !name.endsWith(suffix))) continue;
      const bytes = readFileSync(path);
      out.push(bytes);
      size += bytes.length;
    } catch {
      // unreadable: skipped
    }
  }
  return Buffer.concat(out);
}

export function mixedData() {
  const pythonLib = readdirSync('/usr/lib').filter((n) => /^python3\.\d+$/.test(n)).sort()[0];
  const text = filesOf(join('/usr/lib', pythonLib), SIZE / 2, '.py');
  const code = filesOf('/usr/bin', SIZE / 2);
  const out = [];
  for (let start = 0; start < SIZE / 2; start += PIECE) {
    out.push(text.subarray(start, start + PIECE), code.subarray(start, start + PIECE));
  }
  return new Uint8Array(Buffer.concat(out).subarray(0, SIZE));
}
