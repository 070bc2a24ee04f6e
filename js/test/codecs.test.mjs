// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as ploxen from '../src/index.js';
import { c } from '../src/module.js';
import { textLike, randomBytes, sample } from './helpers.mjs';

const kinds = {
  empty: new Uint8Array(0),
  'one byte': new Uint8Array([7]),
  text: textLike(70000, 1),
  random: randomBytes(20000, 2),
  'long run': new Uint8Array(100000).fill(0x41),
};

test('every level, literal mode and dictionary packs and unpacks back', () => {
  for (const [name, data] of Object.entries(kinds)) {
    for (const level of [1, 6, 9]) {
      for (const literals of ['plain', 'coded']) {
        for (const dictionary of [1024, 4096]) {
          const packed = ploxen.implode(data, { level, literals, dictionary });
          assert.deepEqual(ploxen.explode(packed), data, `${name} DCL ${level} ${literals} ${dictionary}`);
          // A right hint decodes in one pass, a wrong one as without it.
          for (const sizeHint of [data.length, 1, data.length + 100]) {
            assert.deepEqual(ploxen.explode(packed, { sizeHint }), data);
          }
        }
      }
      const lzs = ploxen.lzsPack(data, { level });
      assert.deepEqual(ploxen.lzsUnpack(lzs), data, `${name} LZS ${level}`);
      assert.deepEqual(ploxen.lzsUnpack(lzs, { sizeHint: data.length }), data);
      assert.deepEqual(ploxen.lzsUnpack(lzs, { sizeHint: 3 }), data);
    }
  }
  const text = kinds.text;
  assert.ok(ploxen.implode(text, { level: 9 }).length < text.length / 3);
});

test('takes any ArrayBuffer view and ArrayBuffer', () => {
  const data = textLike(5000, 3);
  const packed = ploxen.implode(data);
  const copy = new Uint8Array(packed.length + 4);
  copy.set(packed, 2);
  assert.deepEqual(ploxen.explode(new DataView(copy.buffer, 2, packed.length)), data);
  assert.deepEqual(ploxen.explode(packed.slice().buffer), data);
  assert.deepEqual(ploxen.explode(Buffer.from(packed)), data);
  assert.throws(() => ploxen.explode('text'), TypeError);
});

test('a damaged stream throws with its status and keeps what was decoded', () => {
  const data = textLike(40000, 4);
  for (const [pack, unpack] of [[ploxen.implode, ploxen.explode], [ploxen.lzsPack, ploxen.lzsUnpack]]) {
    const packed = pack(data);
    const cut = packed.subarray(0, packed.length >> 1);
    const produced = [];
    const throwsWith = (call) => assert.throws(call, (e) => {
      produced.push(e.produced);
      assert.ok(e instanceof ploxen.DamagedStreamError && e instanceof ploxen.PloxenError);
      assert.equal(e.status, ploxen.Status.TRUNCATED_INPUT);
      assert.ok(e.produced.length > 1000);
      assert.deepEqual(e.produced, data.subarray(0, e.produced.length));
      return true;
    });
    // The same, whichever way the hint sends it.
    throwsWith(() => unpack(cut));
    throwsWith(() => unpack(cut, { sizeHint: data.length }));
    assert.deepEqual(produced[0], produced[1]);
  }
  // A DCL header whose dictionary size no stream has.
  assert.throws(() => ploxen.explode(new Uint8Array([0, 9, 0xff, 0xff])), (e) =>
    e instanceof ploxen.DamagedStreamError && e.status === ploxen.Status.DICTIONARY_SIZE_OUT_OF_RANGE);
});

test('wrong options are RangeErrors and inputs over 1 GiB are refused before any copy', () => {
  const data = textLike(100);
  for (const options of [{ level: 0 }, { level: 10 }, { level: 2.5 }, { literals: 'ascii' }, { dictionary: 8192 }]) {
    assert.throws(() => ploxen.implode(data, options), RangeError, JSON.stringify(options));
  }
  assert.throws(() => ploxen.lzsPack(data, { level: 'max' }), RangeError);
  assert.throws(() => ploxen.explode(data, { sizeHint: -1 }), RangeError);
  const huge = new Uint8Array(ploxen.LARGEST_INPUT + 1);
  assert.throws(() => ploxen.explode(huge), (e) => e instanceof ploxen.InputTooLargeError
    && e.size === ploxen.LARGEST_INPUT + 1 && /1 GiB/.test(e.message));
  assert.throws(() => ploxen.openArchive(new Uint8Array(3), huge), ploxen.InputTooLargeError);
});

test('memory that runs out is a NoMemoryError, and the module works again once it is back', () => {
  // Takes the module's memory, in ever smaller blocks, until none is left.
  const taken = [];
  for (let size = 256 << 20; size >= 64; ) {
    const address = c.malloc(size) >>> 0;
    if (address) taken.push(address);
    else size >>= 1;
  }
  try {
    const data = textLike(1000, 5);
    assert.throws(() => ploxen.implode(data), ploxen.NoMemoryError);
    assert.throws(() => new ploxen.ExplodeStream(), ploxen.NoMemoryError);
    assert.throws(() => ploxen.explode(new Uint8Array([0, 6, 0, 0])), ploxen.NoMemoryError);
    const { map, volume } = sample(32);
    assert.throws(() => ploxen.openArchive(map, volume), ploxen.NoMemoryError);
  } finally {
    for (const address of taken) c.free(address);
  }
  const data = textLike(1000, 5);
  assert.deepEqual(ploxen.explode(ploxen.implode(data)), data);
  const { map, volume } = sample(32);
  assert.equal(ploxen.openArchive(map, volume).read(1).status, ploxen.Status.OK);
});

test('the version and status texts come from the library', () => {
  assert.match(ploxen.version, /^\d+\.\d+\.\d+$/);
  assert.equal(ploxen.statusText(ploxen.Status.OK), 'ok');
  assert.notEqual(ploxen.statusText(ploxen.Status.TRUNCATED_INPUT), ploxen.statusText(ploxen.Status.NO_MEMORY));
});
