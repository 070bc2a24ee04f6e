// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Two builds of the package in one process, called in turn on the
// benchmarks' 8 MiB stream: the module's DCL decoder alone
// (`ploxen_dcl_explode` with input and output already in each module's
// memory), then `explode()` as a caller uses it (copies in and out
// included), its results dropped and then kept; 5 calls each to warm up;
// medians and minimums.
//   node bench/js_decoder_bench.mjs OLD_PACKAGE NEW_PACKAGE [runs]
// (a package folder is a js/ folder after its scripts/build.mjs)
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';
import { mixedData } from './mixed_data.mjs';

const folders = process.argv.slice(2, 4).map((folder) => resolve(folder));
const runs = Number(process.argv[4] ?? 21);
if (folders.length !== 2) throw new Error('usage: node bench/js_decoder_bench.mjs OLD_PACKAGE NEW_PACKAGE [runs]');

const data = mixedData();
const builds = [];
for (const folder of folders) {
  const ploxen = await import(pathToFileURL(`${folder}/src/index.js`));
  const module = await import(pathToFileURL(`${folder}/src/module.js`));
  builds.push({ folder, ploxen, module });
}
const packed = builds[1].ploxen.implode(data);
for (const build of builds) {
  const { copyIn, allocate, newStruct } = build.module;
  Object.assign(build, { packedAt: copyIn(packed), outputAt: allocate(data.length), result: newStruct('ploxen_decode_result') });
  build.decode = () => build.module.c.ploxen_dcl_explode(build.packedAt, packed.length, build.outputAt, data.length, build.result);
  if (build.decode() !== 0) throw new Error(`${build.folder}: the stream did not decode`);
  if (Buffer.compare(Buffer.from(build.module.heap().subarray(build.outputAt, build.outputAt + data.length)), Buffer.from(data)) !== 0) {
    throw new Error(`${build.folder}: decoded bytes differ`);
  }
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const compare = (what, call) => {
  const times = builds.map(() => []);
  for (let i = 0; i < 5; ++i) builds.forEach((build) => call(build));
  for (let i = 0; i < runs; ++i) {
    builds.forEach((build, b) => {
      const start = performance.now();
      call(build);
      times[b].push(performance.now() - start);
    });
  }
  console.log(what);
  builds.forEach((build, b) => {
    console.log(`  ${build.folder}: median ${median(times[b]).toFixed(2)} ms, minimum ${Math.min(...times[b]).toFixed(2)} ms`);
  });
  console.log(`  old / new: ${(median(times[0]) / median(times[1])).toFixed(2)}`);
};
compare('the decoder alone', (build) => build.decode());
compare('explode()', (build) => build.ploxen.explode(packed));
// Results a caller keeps are new memory each time, whose first touch the
// copy out of the module pays for.
const kept = [];
compare('explode(), every result kept', (build) => kept.push(build.ploxen.explode(packed)));
