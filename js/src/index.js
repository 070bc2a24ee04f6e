// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// ploxen for JavaScript: the library, built for WebAssembly, for Node 18+
// and browsers. Everything works on Uint8Arrays; nothing leaves the machine.
import { c, cString } from './module.js';

export { Status, PloxenError, DamagedStreamError, NoMemoryError, InputTooLargeError } from './errors.js';
export { LARGEST_INPUT, statusText, streamFaultText, dclHeaderFaultText } from './module.js';
export {
  explode, implode, lzsUnpack, lzsPack, ExplodeStream, ImplodeStream, LzsUnpackStream, LzsPackStream,
} from './codecs.js';
export {
  openArchive, Archive, typeName, typeExtension, outputFileName, typeHeader, defaultVolumeName,
} from './archive.js';

/** The library's version, as "1.2.0". */
export const version = cString(c.ploxen_version());
