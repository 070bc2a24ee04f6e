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

/** The packed file's name: ".imp" for DCL, ".lzs" for LZS, added. */
export const packedName = (name, format) => `${name}${format === 'dcl' ? '.imp' : '.lzs'}`;
