// The WebAssembly module's DCL decoder alone, two builds of the package in
// one process: `ploxen_dcl_explode` on the benchmarks' 8 MiB stream, with
// input and output already in each module's memory, the two called in
// turn after 5 calls each to warm up; medians and minimums.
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
  builds.push({ folder, ploxen, module, times: [] });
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
for (let i = 0; i < 5; ++i) builds.forEach((build) => build.decode());
for (let i = 0; i < runs; ++i) {
  for (const build of builds) {
    const start = performance.now();
    build.decode();
    build.times.push(performance.now() - start);
  }
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const [old, now] = builds.map((build) => median(build.times));
for (const build of builds) {
  console.log(`${build.folder}: median ${median(build.times).toFixed(2)} ms, minimum ${Math.min(...build.times).toFixed(2)} ms`);
}
console.log(`old / new: ${(old / now).toFixed(2)}`);
