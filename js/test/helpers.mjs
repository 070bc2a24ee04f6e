// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// What the tests share: sample data, a small archive builder and the
// shipped samples, and the native program where the run names it.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const source = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

/** The native `ploxen` to compare with, from PLOXEN_EXE; null when not given. */
export const ploxenProgram = process.env.PLOXEN_EXE || null;

/** Bytes that repeat like text, from a seed. */
export function textLike(size, seed = 1) {
  const words = ['the ', 'resource ', 'map ', 'volume ', 'entry ', 'packed ', 'stream ', 'of ', 'and ', '\n'];
  const out = new Uint8Array(size);
  let x = seed * 2654435761 >>> 0;
  let at = 0;
  while (at < size) {
    x = (x * 1103515245 + 12345) >>> 0;
    const word = words[(x >>> 16) % words.length];
    for (let i = 0; i < word.length && at < size; ++i) out[at++] = word.charCodeAt(i);
  }
  return out;
}

/** Bytes with no pattern, from a seed. */
export function randomBytes(size, seed = 1) {
  const out = new Uint8Array(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < size; ++i) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    out[i] = x & 0xff;
  }
  return out;
}

/**
 * The program's listing of a sample, and the folder (made in `parent`)
 * where it saved every entry.
 */
export function programSaves(generation, parent, switches = []) {
  const { folder, volumeName } = sample(generation);
  const out = mkdtempSync(join(parent, 'saved-'));
  // The program reads an argument that starts with / as switches: the map's
  // path is given relative to the folder it runs in.
  const listing = execFileSync(ploxenProgram, [...switches, `/n${join(folder, volumeName)}`,
    relative(out, join(folder, 'resource.map')), '-1'], { cwd: out, encoding: 'latin1' });
  return { out, listing };
}

/** The listing's directory lines: type byte, name, map offset, length. */
export function listedDirectories(listing) {
  return [...listing.matchAll(/^Directory type (\d+) \((.*?)\), offs= ([0-9a-f]+), len= ([0-9a-f]+)/gm)]
    .map((m) => ({ type: Number(m[1]), name: m[2], offset: parseInt(m[3], 16), length: parseInt(m[4], 16) }));
}

/** The listing's entry lines: number (from 1), id, volume offset. */
export function listedEntries(listing) {
  return [...listing.matchAll(/^ {2}#\s*(\d+): id=\s*(\d+): vol=\s*\d+, offs=\s*([0-9a-f]+)/gm)]
    .map((m) => ({ number: Number(m[1]), id: Number(m[2]), offset: parseInt(m[3], 16) }));
}

export function sample(generation) {
  const folder = join(source, 'samples', generation === 1 ? 'gen1' : 'gen32');
  const volumeName = generation === 1 ? 'resource.000' : 'reszeb.000';
  return {
    folder,
    volumeName,
    map: new Uint8Array(readFileSync(join(folder, 'resource.map'))),
    volume: new Uint8Array(readFileSync(join(folder, volumeName))),
  };
}

function le(value, width) {
  const out = [];
  for (let i = 0; i < width; ++i) out.push(Math.floor(value / 2 ** (8 * i)) & 0xff);
  return out;
}

/**
 * A generation-32 archive of one directory (type 2): entries of
 * [packedBytes, unpackedSize], each behind a 13-byte header.
 */
export function buildArchive(entries, type = 2) {
  const volume = [];
  const offsets = [];
  for (const [packed, unpackedSize] of entries) {
    if (volume.length % 2) volume.push(0);
    offsets.push(volume.length);
    volume.push(0, 0, 0, ...le(packed.length, 4), ...le(unpackedSize, 4), 0, 0, ...packed);
  }
  const start = 6;
  const map = [type, ...le(start, 2), 0xff, ...le(start + 6 * entries.length, 2)];
  entries.forEach((_, i) => map.push(...le(i + 1, 2), ...le(offsets[i], 4)));
  return { map: new Uint8Array(map), volume: new Uint8Array(volume) };
}
