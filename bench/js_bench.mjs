// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The JavaScript package against the native program: explode of an 8 MiB
// DCL stream of mixed text and machine code, in Node, beside
// `ploxen-stream explode` of the same stream as a whole process, and the
// module's decoder alone (input and output already in its memory, so no
// copy in or out); medians of alternated runs.
//   node bench/js_bench.mjs [build folder] [runs]   (after js/scripts/build.mjs)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Readable } from 'node:stream';
import { performance } from 'node:perf_hooks';
import * as ploxen from '../js/src/index.js';
import { mixedData } from './mixed_data.mjs';
import { c, allocate, release, copyIn, newStruct } from '../js/src/module.js';

const build = resolve(process.argv[2] ?? 'build');
const runs = Number(process.argv[3] ?? 15);

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function streamed(packed) {
  const pieces = [];
  const readable = Readable.toWeb(Readable.from([Buffer.from(packed)]));
  for await (const piece of readable.pipeThrough(new ploxen.ExplodeStream())) pieces.push(piece);
  return pieces.reduce((n, p) => n + p.length, 0);
}

const work = mkdtempSync(join(tmpdir(), 'ploxen-js-bench-'));
try {
  const data = mixedData();
  const packed = ploxen.implode(data);
  const source = join(work, 'mixed.imp');
  writeFileSync(source, packed);
  if (Buffer.compare(Buffer.from(ploxen.explode(packed)), Buffer.from(data)) !== 0) throw new Error('round trip');
  console.log(`stream: ${(data.length / 2 ** 20).toFixed(1)} MiB of text and machine code, `
    + `packed to ${(packed.length / 2 ** 20).toFixed(2)} MiB`);
  const times = { process: [], oneShot: [], hinted: [], stream: [], module: [] };
  const packedAt = copyIn(packed);
  const outputAt = allocate(data.length);
  const result = newStruct('ploxen_decode_result');
  for (let i = 0; i < runs; ++i) {
    let start = performance.now();
    execFileSync(join(build, 'ploxen-stream'), ['explode', '-f', '-o', join(work, 'out.bin'), source]);
    times.process.push(performance.now() - start);
    start = performance.now();
    ploxen.explode(packed);
    times.oneShot.push(performance.now() - start);
    start = performance.now();
    ploxen.explode(packed, { sizeHint: data.length });
    times.hinted.push(performance.now() - start);
    start = performance.now();
    await streamed(packed);
    times.stream.push(performance.now() - start);
    start = performance.now();
    c.ploxen_dcl_explode(packedAt, packed.length, outputAt, data.length, result);
    times.module.push(performance.now() - start);
  }
  [result, outputAt, packedAt].forEach(release);
  const [p, o, h, s, m] = [times.process, times.oneShot, times.hinted, times.stream, times.module].map(median);
  console.log(`ploxen-stream explode (whole process) ${p.toFixed(1)} ms; explode() in Node ${o.toFixed(1)} ms `
    + `(${(o / p).toFixed(2)}x), with a size hint ${h.toFixed(1)} ms (${(h / p).toFixed(2)}x); `
    + `ExplodeStream ${s.toFixed(1)} ms (${(s / p).toFixed(2)}x); the module's decoder alone ${m.toFixed(1)} ms`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
