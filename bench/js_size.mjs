// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// What a browser downloads: the package's JavaScript with its WebAssembly
// module (base64 inside src/wasm.js), and the page built into one file,
// each gzipped; fails above the 250 KB budget.
//   node bench/js_size.mjs   (after js/scripts/build.mjs)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const BUDGET = 250 * 1000;
const source = join(dirname(fileURLToPath(import.meta.url)), '..');
const gzipped = (bytes) => gzipSync(bytes, { level: 9 }).length;

const folder = join(source, 'js', 'src');
const scripts = readdirSync(folder).filter((name) => name.endsWith('.js'));
const packageSize = scripts.reduce((sum, name) => sum + gzipped(readFileSync(join(folder, name))), 0);
const wasmSize = gzipped(Buffer.from(/'([^']*)'/.exec(readFileSync(join(folder, 'wasm.js'), 'utf8'))[1], 'base64'));

const work = mkdtempSync(join(tmpdir(), 'ploxen-size-'));
let pageSize;
try {
  execFileSync(process.execPath, [join(source, 'web', 'build.mjs'), join(work, 'ploxen.html')]);
  pageSize = gzipped(readFileSync(join(work, 'ploxen.html')));
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log(`package: ${scripts.length} scripts, ${packageSize} bytes gzipped (the .wasm alone: ${wasmSize})`);
console.log(`page: ${pageSize} bytes gzipped, everything inlined`);
if (packageSize > BUDGET || pageSize > BUDGET) {
  console.error(`over the budget of ${BUDGET} bytes gzipped`);
  process.exit(1);
}
