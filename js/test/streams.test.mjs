// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Readable } from 'node:stream';
import * as ploxen from '../src/index.js';
import { c } from '../src/module.js';
import { textLike, randomBytes } from './helpers.mjs';

// Runs bytes cut into pieces of `size` through a transform stream.
async function through(stream, bytes, size) {
  const pieces = [];
  for (let at = 0; at < bytes.length; at += size) pieces.push(bytes.slice(at, at + size));
  const readable = new ReadableStream({
    pull(controller) {
      if (pieces.length) controller.enqueue(pieces.shift());
      else controller.close();
    },
  });
  const out = [];
  for await (const piece of readable.pipeThrough(stream)) out.push(piece);
  return new Uint8Array(Buffer.concat(out));
}

test('the streams give the one-shot functions\' bytes for any cutting', async () => {
  const data = new Uint8Array([...textLike(300000, 1), ...randomBytes(50000, 2)]);
  const dcl = ploxen.implode(data, { level: 5, literals: 'coded', dictionary: 2048 });
  const lzs = ploxen.lzsPack(data, { level: 5 });
  for (const size of [7, 4096, 300001, 1 << 20]) {
    assert.deepEqual(await through(new ploxen.ExplodeStream(), dcl, size), data, `explode ${size}`);
    assert.deepEqual(await through(new ploxen.LzsUnpackStream(), lzs, size), data, `lzs unpack ${size}`);
    assert.deepEqual(await through(new ploxen.ImplodeStream({ level: 5, literals: 'coded', dictionary: 2048 }), data,
      size), dcl, `implode ${size}`);
    assert.deepEqual(await through(new ploxen.LzsPackStream({ level: 5 }), data, size), lzs, `lzs pack ${size}`);
  }
  // A byte at a time.
  const small = textLike(3000, 7);
  assert.deepEqual(await through(new ploxen.ExplodeStream(), ploxen.implode(small), 1), small);
  assert.deepEqual(await through(new ploxen.LzsUnpackStream(), ploxen.lzsPack(small), 1), small);
  assert.deepEqual(await through(new ploxen.ImplodeStream(), small, 1), ploxen.implode(small));
});

test('Node streams reach them through Readable.toWeb', async () => {
  const data = textLike(100000, 3);
  const readable = Readable.toWeb(Readable.from([Buffer.from(data)]));
  const packed = [];
  for await (const piece of readable.pipeThrough(new ploxen.ImplodeStream())) packed.push(piece);
  assert.deepEqual(ploxen.explode(Buffer.concat(packed)), data);
});

test('a stream cut short errors the pipe, after giving what it decoded', async () => {
  const data = textLike(200000, 4);
  const packed = ploxen.implode(data);
  const got = [];
  const reader = new Blob([packed.subarray(0, packed.length - 100)]).stream()
    .pipeThrough(new ploxen.ExplodeStream()).getReader();
  await assert.rejects(async () => {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      got.push(value);
    }
  }, (e) => e instanceof ploxen.DamagedStreamError && e.status === ploxen.Status.TRUNCATED_INPUT);
  const decoded = Buffer.concat(got);
  assert.ok(decoded.length > 100000);
  assert.deepEqual(new Uint8Array(decoded), data.subarray(0, decoded.length));
});

test('bytes after a stream\'s end are ignored', async () => {
  const data = textLike(5000, 5);
  const packed = new Uint8Array([...ploxen.implode(data), 1, 2, 3]);
  assert.deepEqual(await through(new ploxen.ExplodeStream(), packed, 1000), data);
  assert.deepEqual(ploxen.explode(packed), data);
});

test('memory stays bounded whatever the stream\'s size', async () => {
  // 96 MiB packed and unpacked in one pipe: the module's memory grows by
  // no more than the few buffers each stream holds.
  const block = randomBytes(1 << 20, 6);
  let left = 96;
  const source = new ReadableStream({
    pull(controller) {
      if (left-- > 0) controller.enqueue(block);
      else controller.close();
    },
  });
  const before = c.memory.buffer.byteLength;
  let total = 0;
  for await (const piece of source.pipeThrough(new ploxen.LzsPackStream({ level: 1 }))
    .pipeThrough(new ploxen.LzsUnpackStream())) {
    total += piece.length;
  }
  assert.equal(total, 96 << 20);
  assert.ok(c.memory.buffer.byteLength - before <= 8 << 20, `grew by ${c.memory.buffer.byteLength - before}`);
});

test('a cancelled or aborted stream frees its native coder at once', async () => {
  // The module's memory never shrinks: coders left for the garbage
  // collector exhaust it within a few thousand streams (each holds about
  // 700 KiB), so this loop runs without one and must stay flat.
  const before = c.memory.buffer.byteLength;
  const packed = ploxen.implode(textLike(1 << 16, 5));
  for (let i = 0; i < 6000; ++i) {
    const stream = i % 2 ? new ploxen.ExplodeStream() : new ploxen.LzsUnpackStream();
    if (i % 3 === 0) {
      await stream.readable.cancel('enough');
    } else {
      const writer = stream.writable.getWriter();
      if (i % 3 === 1) writer.write(packed).catch(() => {});
      await writer.abort('stopped');
    }
  }
  for (let i = 0; i < 1600; ++i) {
    const stream = i % 2 ? new ploxen.ImplodeStream({ level: 9 }) : new ploxen.LzsPackStream({ level: 9 });
    if (i % 2) await stream.readable.cancel();
    else await stream.writable.abort();
  }
  assert.ok(c.memory.buffer.byteLength - before <= 64 << 20, `grew by ${c.memory.buffer.byteLength - before}`);
  // A stream cancelled after it ended, or ended after a cancel, frees nothing twice.
  const data = textLike(5000, 6);
  const ended = new ploxen.ImplodeStream();
  const out = await through(ended, data, 1000);
  await ended.readable.cancel().catch(() => {});
  assert.deepEqual(ploxen.explode(out), data);
  assert.deepEqual(ploxen.explode(ploxen.implode(data)), data);
});
