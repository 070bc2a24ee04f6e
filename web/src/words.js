// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The page's words: counts with their nouns, and the names files are saved under.

/** "1 entry", "2 entries". */
export const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;

/** The unpacked file's name: the packed one's without its last extension ("x" gives "x.unpacked"). */
export function unpackedName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : `${name}.unpacked`;
}

// An entry's flags, as the worker reads it: read at all, decoded, damaged.
export const READ = 1;
export const DECODED = 2;
export const DAMAGED = 4;

/**
 * An entry's state as the table and the listing say it: stored or packed
 * (with the unpacking mode), then what went wrong; "" before it is read.
 * `statusOk` and `noVolume` are the OK and NO_VOLUME statuses.
 */
export function stateText(flags, status, unpacking, text, { statusOk, noVolume }) {
  if (!(flags & READ)) return '';
  const packing = status === noVolume ? '' : flags & DECODED ? `packed (${unpacking.toUpperCase()})` : 'stored';
  return [packing, status === statusOk ? '' : text].filter(Boolean).join(', ');
}

/** The packed file's name: ".imp" for DCL, ".lzs" for LZS, added. */
export const packedName = (name, format) => `${name}${format === 'dcl' ? '.imp' : '.lzs'}`;
