// SPDX-FileCopyrightText: 2027 The ploxen authors
// SPDX-License-Identifier: MIT
// Two builds of the package in one process, called in turn: implode() of
// the first 2 MB of a file at each level asked, as a caller uses it; two
// calls each to warm up, then medians of the runs and the packed sizes.
//   node bench/js_pack_bench.mjs OLD_PACKAGE NEW_PACKAGE FILE [runs] [levels, as 6,9]
// (a package folder is a js/ folder after its scripts/build.mjs)
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';

const [oldFolder, newFolder, file] = process.argv.slice(2, 5);
if (!file) throw new Error('usage: node bench/js_pack_bench.mjs OLD_PACKAGE NEW_PACKAGE FILE [runs] [levels]');
const runs = Number(process.argv[5] ?? 7);
const levels = (process.argv[6] ?? '6,9').split(',').map(Number);

const input = new Uint8Array(readFileSync(file)).subarray(0, 2_000_000);
const load = (folder) => import(pathToFileURL(resolve(folder, 'src', 'index.js')).href);
const builds = [['old', await load(oldFolder)], ['new', await load(newFolder)]];
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (const level of levels) {
  const times = { old: [], new: [] };
  const sizes = {};
  for (let run = -2; run < runs; ++run) {
    for (const [name, ploxen] of builds) {
      const start = performance.now();
      sizes[name] = ploxen.implode(input, { level }).length;
      if (run >= 0) times[name].push(performance.now() - start);
    }
  }
  console.log(`level ${level}: old ${median(times.old).toFixed(1)} ms (${sizes.old} bytes), `
    + `new ${median(times.new).toFixed(1)} ms (${sizes.new} bytes)`);
}
