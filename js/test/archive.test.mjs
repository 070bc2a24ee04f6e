// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import v8 from 'node:v8';
import { runInNewContext } from 'node:vm';
import * as ploxen from '../src/index.js';
import {
  sample, buildArchive, textLike, ploxenProgram, programSaves, listedDirectories, listedEntries,
} from './helpers.mjs';

for (const generation of [1, 32]) {
  test(`the generation-${generation} sample lists and reads as the program saves it`,
    { skip: ploxenProgram ? false : 'PLOXEN_EXE names no program to compare with' }, () => {
      const { map, volume } = sample(generation);
      const archive = ploxen.openArchive(map, volume);
      assert.equal(archive.layout.mapFormat, generation);
      assert.equal(archive.layout.volumeFormat, generation);
      assert.equal(archive.layout.unpacking, generation === 1 ? 'dcl' : 'lzs');
      const work = mkdtempSync(join(tmpdir(), 'ploxen-js-'));
      try {
        for (const withHeader of [false, true]) {
          const { out, listing } = programSaves(generation, work, withHeader ? ['/h'] : []);
          assert.deepEqual(listedDirectories(listing).map((d) => [d.type, d.offset, d.length]),
            archive.directories.map((d) => [d.type, d.offset, d.length]));
          assert.deepEqual(listedEntries(listing).map((e) => [e.number - 1, e.id, e.offset]),
            archive.entries.map((e) => [e.index, e.id, e.offset]));
          for (const entry of archive.entries) {
            const read = archive.read(entry, { withHeader });
            assert.deepEqual(read.bytes, new Uint8Array(readFileSync(join(out, entry.fileName))), entry.fileName);
          }
        }
      } finally {
        rmSync(work, { recursive: true, force: true });
      }
      assert.deepEqual(archive.hints(), []);
      archive.close();
    });
}

test('entries, types, find and reads', () => {
  const { map, volume } = sample(32);
  const archive = ploxen.openArchive(map, volume);
  const script = archive.entries.find((e) => e.typeName === 'script');
  assert.equal(script.extension, 'scr');
  assert.deepEqual([ploxen.defaultVolumeName(1), ploxen.defaultVolumeName(32)], ['resource.000', 'reszeb.000']);
  assert.equal(script.fileName, `${script.id}.scr`);
  assert.equal(archive.find(script.type, script.id), script);
  assert.equal(archive.find(script.type, 60000), undefined);
  const read = archive.read(script.index);
  assert.ok(read.ok && read.decoded && !read.damaged);
  assert.equal(read.bytes.length, read.unpackedSize);
  assert.throws(() => archive.read(archive.entries.length), RangeError);
  archive.close();
  assert.throws(() => archive.read(0), ploxen.PloxenError);
  archive.close(); // twice is harmless
});

test('settings the detection gets wrong can be given, and wrong values are refused', () => {
  const { map, volume } = sample(32);
  const lzs = ploxen.openArchive(map, volume, { unpacking: 'LZS' });
  assert.equal(lzs.layout.unpacking, 'lzs');
  const dcl = ploxen.openArchive(map, volume, { unpacking: 'dcl', volumeFormat: 32 });
  assert.equal(dcl.layout.unpacking, 'dcl');
  assert.ok(dcl.entries.some((e) => dcl.read(e).damaged));
  for (const options of [{ mapFormat: 2 }, { volumeFormat: '16' }, { unpacking: 'zip' }]) {
    assert.throws(() => ploxen.openArchive(map, volume, options), RangeError);
  }
  // Without a volume the archive lists, and reads say so.
  const listOnly = ploxen.openArchive(map, null);
  assert.equal(listOnly.entries.length, lzs.entries.length);
  assert.equal(listOnly.read(0).status, ploxen.Status.NO_VOLUME);
  assert.equal(listOnly.read(0).bytes.length, 0);
});

test('a damaged entry is reported and its bytes kept', () => {
  const text = textLike(4000, 2);
  const packed = ploxen.lzsPack(text);
  const { map, volume } = buildArchive([[packed, 4000], [packed.subarray(0, 200), 4000]]);
  const archive = ploxen.openArchive(map, volume, { unpacking: 'lzs' });
  assert.deepEqual(archive.read(0).bytes, text);
  const damaged = archive.read(1);
  assert.ok(damaged.damaged && !damaged.ok);
  assert.equal(damaged.status, ploxen.Status.TRUNCATED_INPUT);
  assert.equal(damaged.unpackedSize, 4000);
  assert.ok(damaged.produced > 100 && damaged.produced < 4000);
  assert.deepEqual(damaged.bytes, text.subarray(0, damaged.produced));
});

test('a header that claims more than the module\'s memory reads as NO_MEMORY, and the rest still reads', () => {
  const text = textLike(100, 4);
  const { map, volume } = buildArchive([[ploxen.lzsPack(text).subarray(0, 20), 0xfffffff0],
    [ploxen.lzsPack(text), 100]]);
  const archive = ploxen.openArchive(map, volume, { unpacking: 'lzs' });
  const claim = archive.read(0);
  assert.equal(claim.status, ploxen.Status.NO_MEMORY);
  assert.equal(claim.unpackedSize, 0xfffffff0);
  assert.equal(claim.bytes.length, 0);
  assert.deepEqual(archive.read(1).bytes, text);
});

test('hints name the setting to try, in words', () => {
  const text = textLike(3000, 3);
  const { map, volume } = buildArchive([1, 2, 3, 4].map(() => [ploxen.lzsPack(text), 3000]));
  const wrong = ploxen.openArchive(map, volume, { unpacking: 'dcl' });
  // Before any read, the judgement's sample already tells.
  const [before, ...others] = wrong.hints();
  assert.equal(others.length, 0);
  assert.equal(before.kind, 'settings');
  assert.deepEqual(before.settings, { mapFormat: wrong.layout.mapFormat, volumeFormat: wrong.layout.volumeFormat,
    unpacking: 'lzs' });
  for (const entry of wrong.entries) wrong.read(entry);
  for (const entry of wrong.entries) wrong.read(entry); // counted once each
  const [hint, ...more] = wrong.hints();
  assert.equal(more.length, 0);
  assert.equal(hint.kind, 'unpacking');
  assert.equal(hint.suggested, 'lzs');
  assert.equal(hint.count, 4);
  assert.equal(hint.of, 4);
  assert.equal(hint.settings.unpacking, 'lzs');
  assert.match(hint.text, /4 of the 4 packed entries did not unpack cleanly as DCL: .* try map format \d+, volume format \d+, unpacking LZS\.$/);

  const notAMap = ploxen.openArchive(volume, null);
  const [mapHint] = notAMap.hints();
  assert.equal(mapHint.kind, 'not-a-map');
  assert.match(mapHint.text, /does not look like a resource map/);
});

test('archives left open are freed once collected', async () => {
  // Twenty 256 MiB volumes are more than the module's 4 GiB: only archives
  // freed by the garbage collector leave room for the next.
  v8.setFlagsFromString('--expose-gc');
  const gc = runInNewContext('gc');
  const { map } = sample(1);
  const volume = new Uint8Array(256 << 20);
  for (let i = 0; i < 20; ++i) {
    assert.equal(ploxen.openArchive(map, volume).entryCount, 6);
    gc();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
});

test('a map that lists millions opens at once and lists only what is asked for', () => {
  // 255 directories, each starting one byte before the previous one: each
  // wraps around to reach 64 KiB on, and the map lists 3,342,285 entries.
  const start = 1000;
  const bytes = new Uint8Array(start + 65536);
  for (let i = 0; i < 255; ++i) bytes.set([0x80 + (i % 20), (start - i) & 0xff, (start - i) >> 8], 3 * i);
  bytes.set([0xff, (start - 255) & 0xff, (start - 255) >> 8], 3 * 255);
  const archive = ploxen.openArchive(bytes, null);
  assert.equal(archive.hints()[0].kind, 'not-a-map');
  assert.equal(archive.entryCount, 3342285);
  const last = archive.entry(archive.entryCount - 1);
  assert.equal(last.index, archive.entryCount - 1);
  assert.equal(archive.find(last.type, last.id).type, last.type);
  assert.throws(() => archive.entry(archive.entryCount), RangeError);
  archive.close();
  assert.throws(() => archive.entry(0), /closed/);
});

test('names are made only from ids and type bytes a map can hold', () => {
  assert.equal(ploxen.outputFileName(65535, 0x80), '65535.v56');
  for (const [id, type] of [[70000, 0x80], [-1, 0x10], [1.5, 0x80], [1, 256], [1, -1], ['1', 0x80]]) {
    assert.throws(() => ploxen.outputFileName(id, type), RangeError, `${id}, ${type}`);
  }
  assert.throws(() => ploxen.typeHeader(0x180), RangeError);
  assert.throws(() => ploxen.typeName(-1), RangeError);
});

// A map and volume of any layout: entries packed with `packing`, in three
// directories whose type bytes have the top bit set or not.
function layoutArchive(mapFormat, volumeFormat, packing, topBit) {
  const pack = packing === 'dcl' ? ploxen.implode : ploxen.lzsPack;
  const le = (n, size) => Array.from({ length: size }, (_, i) => Math.floor(n / 256 ** i) % 256);
  const volume = [];
  const directories = new Map();
  const texts = [];
  for (let i = 0; i < 30; ++i) {
    const text = textLike(1500 + 31 * i, i + 1);
    texts.push(text);
    const packed = pack(text);
    if (volume.length % 2) volume.push(0);
    const offset = volume.length;
    const sizeBytes = volumeFormat === 1 ? 2 : 4;
    volume.push(0, 0, 0, ...le(packed.length, sizeBytes), ...le(text.length, sizeBytes), 0, 0, ...packed);
    const type = (topBit ? 0x80 : 0) + 1 + (i % 3);
    if (!directories.has(type)) directories.set(type, []);
    directories.get(type).push([100 + i, offset]);
  }
  const tableLength = 3 * (directories.size + 1);
  const header = [];
  const tables = [];
  for (const [type, entries] of [...directories].sort((a, b) => a[0] - b[0])) {
    header.push(type, ...le(tableLength + tables.length, 2));
    for (const [id, offset] of entries) {
      tables.push(...le(id, 2), ...(mapFormat === 1 ? le(offset / 2, 3) : le(offset, 4)));
    }
  }
  header.push(0xff, ...le(tableLength + tables.length, 2));
  return { map: new Uint8Array([...header, ...tables]), volume: new Uint8Array(volume), texts };
}

test('an archive opens right with no setting given, its volume found among other files', () => {
  for (const [mapFormat, volumeFormat, packing, topBit] of [[32, 1, 'dcl', false], [1, 32, 'lzs', true]]) {
    const { map, volume, texts } = layoutArchive(mapFormat, volumeFormat, packing, topBit);
    const archive = ploxen.openArchive(map, [{ name: 'notes.txt', bytes: textLike(4000, 9) },
      { name: 'data.000', bytes: volume }]);
    assert.equal(archive.judgement.verdict, 'clean');
    assert.equal(archive.judgement.volumeName, 'data.000');
    assert.deepEqual([archive.layout.mapFormat, archive.layout.volumeFormat, archive.layout.unpacking],
      [mapFormat, volumeFormat, packing]);
    assert.ok(archive.layout.mapFormatDetected);
    for (const entry of archive.entries) assert.deepEqual(archive.read(entry).bytes, texts[entry.id - 100]);
    assert.deepEqual(archive.hints(), []);
    archive.close();
  }
  // Half a volume: the best reading is said to be bad, and why.
  const { map, volume } = layoutArchive(32, 32, 'lzs', false);
  const half = ploxen.openArchive(map, volume.subarray(0, volume.length >> 1));
  assert.equal(half.judgement.verdict, 'entries-past-volume');
  const [hint] = half.hints();
  assert.match(hint.text, new RegExp(`The volume ends at byte ${volume.length >> 1}: `
    + `${half.judgement.readClean} of the 30 entries checked lie inside it and read clean with `
    + `\\{ mapFormat: 32, volumeFormat: 32, unpacking: 'lzs' \\}.*the volume is cut short`));
  assert.ok(half.judgement.readClean > 10);
  // No hint sends the user to a setting the judgement tried and left: a
  // generation-32 map whose type bytes have the top bit set (detection
  // takes it for generation 1), its volume cut to a quarter, is read as 32 and
  // only said to be cut.
  const topBit = layoutArchive(32, 32, 'lzs', true);
  const cut = ploxen.openArchive(topBit.map, topBit.volume.subarray(0, topBit.volume.length / 4));
  assert.equal(cut.layout.mapFormat, 32);
  assert.deepEqual(cut.hints().map((h) => h.text), [cut.judgement.text]);
  // The map as its own volume is one file, and an empty map is said empty.
  assert.match(ploxen.openArchive(map, [{ name: 'resource.map', bytes: map }]).judgement.text, /are one file/);
  assert.equal(ploxen.openArchive(new Uint8Array(0), [{ name: 'data.000', bytes: volume }]).judgement.text,
    'The map is empty: is it the right file?');
});
