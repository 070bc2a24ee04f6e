// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Archives from bytes: the map and the volume as Uint8Arrays, the directory
// and entries listed at opening, entries read one at a time, and the hints
// the library's judging rules give once entries were read.
import {
  c, allocate, release, bytesOf, copyIn, copyOut, cString, newStruct, get, set, statusText, isDecoderFault,
  errorOf, forgotten, word, word64,
} from './module.js';
import { PloxenError, Status } from './errors.js';

const GENERATIONS = { auto: 0, 1: 1, 32: 32 };
const CODECS = { auto: 0, lzs: 1, dcl: 2 };
const CODEC_NAMES = { 1: 'lzs', 2: 'dcl' };

// A map holds type bytes (top bit included) and 16-bit ids: anything else
// is a caller's mistake, not a name to make.
function inRange(value, largest, what) {
  if (!Number.isInteger(value) || value < 0 || value > largest) {
    throw new RangeError(`${what} must be a whole number from 0 to ${largest}, not ${value}`);
  }
  return value;
}
const typeByteOf = (value) => inRange(value, 0xff, 'a type byte');

/** The type name of a directory type byte (top bit included), or null. */
export function typeName(typeByte) {
  return cString(c.ploxen_type_name(typeByteOf(typeByte)));
}

/** The three-letter extension of a type byte, or null. */
export function typeExtension(typeByte) {
  return cString(c.ploxen_type_extension(typeByteOf(typeByte)));
}

/** The volume's name a generation (1 or 32) uses when none is given: "resource.000" or "reszeb.000". */
export function defaultVolumeName(generation) {
  return cString(c.ploxen_default_volume_name(generation));
}

/** The name the program saves an entry under: "<id>.<extension>". */
export function outputFileName(id, typeByte) {
  inRange(id, 0xffff, 'an id');
  typeByteOf(typeByte);
  const name = allocate(16);
  try {
    c.ploxen_output_file_name(id, typeByte, name, 16);
    return cString(name);
  } finally {
    release(name);
  }
}

/** The type header the program writes before a saved entry with /h. */
export function typeHeader(typeByte) {
  typeByteOf(typeByte);
  const header = allocate(26);
  try {
    return copyOut(header, c.ploxen_type_header(typeByte, header) >>> 0);
  } finally {
    release(header);
  }
}

function setting(value, names, what) {
  const key = String(value ?? 'auto').toLowerCase();
  if (!(key in names)) throw new RangeError(`${what} must be one of ${Object.keys(names).join(', ')}`);
  return names[key];
}

const MAP_FAULTS = {
  1: 'it is larger than a map\'s offsets can reach',
  2: 'its directory table has no end marker',
  3: 'a directory starts inside the directory table',
  4: 'its directories are out of order',
  5: 'a directory starts past the end of the file',
};

const HINT_KINDS = {
  1: 'not-a-map', 2: 'map-entry-size', 3: 'volume-empty', 4: 'entries-past-volume', 5: 'volume-format', 6: 'unpacking',
  7: 'one-file',
};

// The settings in the page's and the options' words.
function settingsText({ mapFormat, volumeFormat, unpacking }) {
  return `map format ${mapFormat}, volume format ${volumeFormat}, unpacking ${CODEC_NAMES[unpacking].toUpperCase()}`;
}

// What a rule saw of the reading, in plain words.
function ruleText(kind, f, layout) {
  switch (kind) {
    case 'map-entry-size':
      return `The map's directories hold whole ${f('reading_detail')}-byte entries, not ${layout.entryLength}-byte `
        + `ones: it looks like map format ${f('reading_suggested')}`;
    case 'volume-empty':
      return 'The volume is empty: is it the right file?';
    case 'entries-past-volume':
      return `${f('reading_count')} of the ${f('reading_of')} entries point past the end of the volume`;
    case 'volume-format':
      return `${f('reading_count')} of the ${f('reading_of')} entries read have headers that cannot be right for `
        + `volume format ${layout.volumeFormat}`;
    default:
      return `${f('reading_count')} of the ${f('reading_of')} packed entries did not unpack cleanly as `
        + `${layout.unpacking.toUpperCase()}`;
  }
}

// A ploxen_judgement's fields (`field` reads one by name), in the package's terms.
function judgementOf(field) {
  const volume = field('volume');
  return {
    verdict: VERDICTS[field('verdict')],
    detail: field('detail'),
    settings: { mapFormat: field('map_format'), volumeFormat: field('volume_format'), unpacking: field('unpacking') },
    volume: volume === 0xffffffff ? -1 : volume,
    volumeSize: field('volume_size'),
    entries: field('entries'),
    sampled: field('sampled'),
    pastVolume: field('past_volume'),
    wrongHeaders: field('wrong_headers'),
    decodesTried: field('decodes_tried'),
    decodesFailed: field('decodes_failed'),
    furthest: field('furthest'),
    readClean: field('read_clean'),
  };
}

// The library's one judgement of a reading (`f` reads its fields), as hints.
function readingHints(f, layout, opened) {
  const judged = { ...judgementOf(f), mapEmpty: opened?.mapEmpty ?? false };
  let kind = HINT_KINDS[f('reading')] ?? null;
  // The setting to try for a kind: the proposed settings', else the rule's.
  const hint = (k, text, settings = null) => {
    const rule = f('reading_suggested');
    const suggested = k === 'unpacking' ? CODEC_NAMES[settings ? settings.unpacking : rule]
      : k === 'volume-format' ? (settings ? settings.volumeFormat : rule)
        : k === 'map-entry-size' || k === 'entries-past-volume' || k === 'volume-empty'
          ? (settings ? settings.mapFormat : rule) : 0;
    return Object.freeze({ kind: k, detail: k === 'not-a-map' ? judged.detail : f('reading_detail'), suggested,
      settings: settings ? Object.freeze({ ...settings, unpacking: CODEC_NAMES[settings.unpacking] }) : null,
      count: f('reading_count'), of: f('reading_of'), volumeSize: judged.volumeSize, text });
  };
  if (kind === 'not-a-map') return [hint(kind, verdictText(judged))];
  const list = [];
  if (kind === 'one-file') {
    list.push(hint(kind, verdictText({ ...judged, oneFile: true })));
    kind = null;
  }
  if (f('proposal') === 1) {
    const read = judged.verdict === 'entries-past-volume'
      ? `the volume ends at byte ${judged.volumeSize}: ${judged.readClean} of the ${judged.sampled} entries checked `
        + 'lie inside it and read clean'
      : `${judged.readClean} of ${judged.sampled} entries checked and ${judged.decodesTried - judged.decodesFailed} `
        + `of ${judged.decodesTried} unpacked read clean`;
    const damaged = judged.verdict === 'headers-wrong' || judged.verdict === 'decodes-fail'
      ? 'some entries read badly under every setting (the volume is damaged), and ' : '';
    const lead = `${kind ? `${ruleText(kind, f, layout)}: ` : ''}${damaged}`;
    const text = `${lead}${read} under other settings: try ${settingsText(judged.settings)}.`;
    list.push(hint(kind ?? 'settings', text.charAt(0).toUpperCase() + text.slice(1), judged.settings));
    return list;
  }
  if (list.length) return list;
  if (f('judged') && judged.verdict === 'no-volume') {
    // No volume to judge by: the rule alone, which nothing judged has left.
    return kind ? [hint(kind, `${ruleText(kind, f, layout)}.`)]
      : [hint('no-volume', 'No volume: the map is listed only; give the volume to read its entries.')];
  }
  if (judged.verdict === 'clean' || judged.verdict === 'undecided') return [];
  return [hint(judged.verdict, verdictText(judged))];
}

/**
 * An archive opened from bytes. Its volume's bytes stay in the module's
 * memory until close(). Entries are made when first asked for: a file that
 * is no map can list millions (see hints() before listing).
 */
export class Archive {
  #native;
  #volume;
  #tallies;
  #tallied = new Set();
  #token = {};
  #entries = null;
  #types = null;

  /**
   * @internal use openArchive(). Takes the native archive, the copy of the
   * volume it reads, and the tallies record, and frees them when closed;
   * frees them at once when the listing cannot be read.
   */
  constructor(native, volume, tallies, judgement = null) {
    this.#native = native;
    this.#volume = volume;
    this.#tallies = tallies;
    /** What the settings were judged by, or null when nothing was judged (no volume given). */
    this.judgement = judgement;
    try {
      this.layout = this.#readLayout();
      this.directories = this.#readDirectories();
      this.entryCount = c.ploxen_archive_entry_count(native) >>> 0;
    } catch (error) {
      Archive.#free(native, volume, tallies);
      throw error;
    }
    forgotten.register(this, () => Archive.#free(native, volume, tallies), this.#token);
  }

  static #free(native, volume, tallies) {
    c.ploxen_archive_close(native);
    release(volume);
    release(tallies);
  }

  #open() {
    if (!this.#native) throw new PloxenError('the archive is closed', Status.INVALID_ARGUMENT);
    return this.#native;
  }

  #readLayout() {
    const s = newStruct('ploxen_layout');
    const shape = newStruct('ploxen_map_shape');
    const size = allocate(8);
    try {
      c.ploxen_archive_layout(this.#native, s);
      c.ploxen_archive_map_shape(this.#native, shape);
      const volumeStatus = c.ploxen_archive_volume_size(this.#native, size);
      return Object.freeze({
        mapFormat: get(s, 'ploxen_layout.map_format'),
        volumeFormat: get(s, 'ploxen_layout.volume_format'),
        unpacking: CODEC_NAMES[get(s, 'ploxen_layout.unpacking')],
        // From the map: detected as the program does, or judged.
        mapFormatDetected: get(s, 'ploxen_layout.map_format_detected') === 1
          || (this.judgement !== null && !this.judgement.mapFormatGiven),
        entryLength: get(s, 'ploxen_layout.entry_length'),
        mapSize: get(shape, 'ploxen_map_shape.size'),
        hasVolume: volumeStatus === Status.OK,
        volumeSize: volumeStatus === Status.OK ? word64(size) : 0,
      });
    } finally {
      release(size);
      release(shape);
      release(s);
    }
  }

  #readDirectories() {
    const d = newStruct('ploxen_directory');
    try {
      const list = [];
      for (let i = 0, n = c.ploxen_archive_directory_count(this.#native) >>> 0; i < n; ++i) {
        c.ploxen_archive_directory(this.#native, i, d);
        const type = get(d, 'ploxen_directory.type');
        list.push(Object.freeze({
          type,
          typeName: typeName(type),
          offset: get(d, 'ploxen_directory.offset'),
          length: get(d, 'ploxen_directory.length'),
          firstEntry: get(d, 'ploxen_directory.first_entry'),
          entryCount: get(d, 'ploxen_directory.entry_count'),
          holeBytes: get(d, 'ploxen_directory.hole_bytes'),
        }));
      }
      return Object.freeze(list);
    } finally {
      release(d);
    }
  }

  /** Every entry in map order, made at the first call. */
  get entries() {
    if (!this.#entries) {
      const list = [];
      for (let i = 0; i < this.entryCount; ++i) list.push(this.#readEntry(i));
      this.#entries = Object.freeze(list);
    }
    return this.#entries;
  }

  /** One entry by its index, without listing the others. */
  entry(index) {
    if (!Number.isInteger(index) || index < 0 || index >= this.entryCount) {
      throw new RangeError('no such entry in this archive');
    }
    return this.#entries ? this.#entries[index] : this.#readEntry(index);
  }

  #readEntry(index) {
    const e = newStruct('ploxen_entry');
    try {
      c.ploxen_archive_entry(this.#open(), index, e);
      this.#types ??= new Map(this.directories.map((d) => [d.type, { name: d.typeName, extension: typeExtension(d.type) }]));
      const type = get(e, 'ploxen_entry.type');
      const id = get(e, 'ploxen_entry.id');
      return Object.freeze({
        index,
        type,
        typeName: this.#types.get(type).name,
        extension: this.#types.get(type).extension,
        id,
        offset: get(e, 'ploxen_entry.volume_offset'),
        directory: get(e, 'ploxen_entry.directory'),
        fileName: outputFileName(id, type),
      });
    } finally {
      release(e);
    }
  }

  /** The first entry with this type byte (top bit included) and id, or undefined. */
  find(type, id) {
    const index = allocate(4);
    try {
      if (c.ploxen_archive_find_entry(this.#open(), type & 0xff, id & 0xffff, index) !== Status.OK) return undefined;
      return this.entry(word(index));
    } finally {
      release(index);
    }
  }

  /**
   * Reads an entry (an entry object or its index). Never throws for a
   * damaged entry: `status` tells, and `bytes` holds every byte produced,
   * fewer than `unpackedSize` for a damaged one (the program's saved file
   * pads the rest with zeros; a header that claims gigabytes costs only the
   * bytes its volume holds). `withHeader` puts the type header first.
   */
  read(entry, { withHeader = false } = {}) {
    const index = typeof entry === 'number' ? entry : entry?.index;
    if (!Number.isInteger(index) || index < 0 || index >= this.entryCount) {
      throw new RangeError('no such entry in this archive');
    }
    const native = this.#open();
    const r = newStruct('ploxen_entry_read');
    const output = allocate(4);
    let buffer = 0;
    try {
      const status = c.ploxen_entry_read_alloc(native, index, output, r);
      buffer = word(output);
      const produced = get(r, 'ploxen_entry_read.produced');
      const header = withHeader ? typeHeader(this.entry(index).type) : new Uint8Array(0);
      const bytes = new Uint8Array(header.length + produced);
      bytes.set(header);
      if (buffer) bytes.set(copyOut(buffer, produced), header.length);
      if (status !== Status.NO_VOLUME && status !== Status.NO_MEMORY && !this.#tallied.has(index)) {
        this.#tallied.add(index);
        this.#tally(index, r);
      }
      return Object.freeze({
        bytes,
        status,
        statusText: statusText(status),
        ok: status === Status.OK,
        damaged: isDecoderFault(status) || status === Status.SIZE_MISMATCH || status === Status.VOLUME_SHORT,
        decoded: get(r, 'ploxen_entry_read.decoded') === 1,
        packedSize: get(r, 'ploxen_entry_read.packed_size'),
        unpackedSize: get(r, 'ploxen_entry_read.unpacked_size'),
        produced,
      });
    } finally {
      if (buffer) c.ploxen_free(buffer);
      release(output);
      release(r);
    }
  }

  // Adds a read entry to the tallies the hints judge by.
  #tally(index, read) {
    c.ploxen_tally_decoding(read, this.#tallies);
    const h = newStruct('ploxen_entry_header');
    try {
      for (const field of ['packed_size', 'unpacked_size', 'packed_to_read', 'decoded', 'volume_short']) {
        set(h, `ploxen_entry_header.${field}`, get(read, `ploxen_entry_read.${field}`));
      }
      c.ploxen_tally_header(this.#native, index, h, this.#tallies);
    } finally {
      release(h);
    }
  }

  /**
   * What is wrong with the reading, from the library's one judgement of it:
   * the rules on the map, the volume's size and the entries read so far,
   * then, where they find something wrong, an entry failed or the opening
   * judgement was not clean, every setting tried on a sample. Each hint has
   * its `kind` (the rule broken, or 'settings' where only the sample tells),
   * the setting `suggested` (for 'unpacking' the codec), the `settings` that
   * read the archive where some do (else null), counts, and a `text` in
   * plain words. Empty when the archive reads right.
   */
  hints() {
    const native = this.#open();
    const j = newStruct('ploxen_judgement');
    try {
      const always = this.judgement !== null && this.judgement.verdict !== 'clean';
      const status = c.ploxen_archive_judge(native, this.#tallies, always ? 1 : 0, j, 0, 0, 0, 0);
      if (status !== Status.OK) throw errorOf(status, undefined, 'hints');
      return readingHints((name) => get(j, `ploxen_judgement.${name}`), this.layout, this.judgement);
    } finally {
      release(j);
    }
  }

  /** Frees the archive's memory; reading after it throws. */
  close() {
    if (!this.#native) return;
    forgotten.unregister(this.#token);
    Archive.#free(this.#native, this.#volume, this.#tallies);
    this.#native = 0;
  }
}

const VERDICTS = ['clean', 'not-a-map', 'no-volume', 'entries-past-volume', 'headers-wrong', 'decodes-fail',
  'undecided', 'other-layout'];

// Settings as the options that give them.
function settingsWords({ mapFormat, volumeFormat, unpacking }) {
  return `{ mapFormat: ${mapFormat}, volumeFormat: ${volumeFormat}, unpacking: '${CODEC_NAMES[unpacking]}' }`;
}

// A verdict in words, with the counts behind it.
function verdictText(j) {
  const settings = j.settingsGiven ? 'the settings given' : 'any setting';
  if (j.oneFile) return 'The map and the volume are one file: the volume is the archive\'s other file.';
  switch (j.verdict) {
    case 'clean':
      return `${j.sampled} of ${j.entries} entries checked and ${j.decodesTried} unpacked: `
        + (j.pastVolume + j.wrongHeaders + j.decodesFailed === 0 ? 'all read clean' : 'most read clean; the others are damaged');
    case 'not-a-map':
      return j.mapEmpty ? 'The map is empty: is it the right file?'
        : `The map does not look like a resource map (${MAP_FAULTS[j.detail]}): is it the volume, or another file?`;
    case 'no-volume':
      return 'No volume could be read.';
    case 'entries-past-volume':
      if (j.readClean) {
        return `The volume ends at byte ${j.volumeSize}: ${j.readClean} of the ${j.sampled} entries checked lie inside `
          + `it and read clean with ${settingsWords(j.settings)}, and the map points up to byte ${j.furthest}: the `
          + 'volume is cut short or belongs to another archive.';
      }
      return `The map points up to byte ${j.furthest} of a volume that holds ${j.volumeSize}: the volume is cut short `
        + 'or belongs to another archive, and no setting reads it.';
    case 'headers-wrong':
      return `${j.wrongHeaders} of ${j.sampled} entries checked have headers that can't be right under ${settings}: `
        + 'the volume is damaged or belongs to another archive.';
    case 'undecided':
      return `DCL and LZS both unpack the ${j.decodesTried} packed entries checked: the sample can't tell them apart, `
        + `and ${settingsWords(j.settings)} was taken; a volume with more packed entries would tell.`;
    case 'other-layout':
      return `Every entry lies inside the volume, yet ${j.wrongHeaders} of the ${j.sampled} entries checked have `
        + 'headers that fit no volume format: an archive of a layout ploxen does not read, or a volume of another '
        + 'archive.';
    default:
      return `${j.decodesFailed} of ${j.decodesTried} packed entries unpack badly under ${settings}: the volume is damaged.`;
  }
}

// Judges the settings the options leave automatic, on candidates already
// copied into the module's memory.
function judge(mapCopy, mapLength, copies, options) {
  const pointers = allocate(4 * Math.max(copies.length, 1));
  const sizes = allocate(4 * Math.max(copies.length, 1));
  const j = newStruct('ploxen_judgement');
  try {
    const view = new DataView(c.memory.buffer);
    copies.forEach(({ address, length }, i) => {
      view.setUint32(pointers + 4 * i, address, true);
      view.setUint32(sizes + 4 * i, length, true);
    });
    const status = c.ploxen_judge_memory(mapCopy, mapLength, pointers, sizes, copies.length, options, j);
    if (status !== Status.OK) throw errorOf(status, undefined, 'openArchive');
    return judgementOf((name) => get(j, `ploxen_judgement.${name}`));
  } finally {
    release(j);
    release(sizes);
    release(pointers);
  }
}

function sameBytes(a, b) {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * Opens an archive from its map's bytes and its volume: the volume's bytes,
 * several candidates `[{name, bytes}, ...]` of which the one that reads
 * cleanest is taken, or null (the archive lists, and reads report
 * NO_VOLUME). Each setting left automatic is judged from the archive
 * itself; `archive.judgement` says what the choice rests on.
 * @param {Uint8Array} map
 * @param {Uint8Array|null|Array<{name: string, bytes: Uint8Array}>} volume
 * @param {{mapFormat?: 'auto'|1|32, volumeFormat?: 'auto'|1|32, unpacking?: 'auto'|'dcl'|'lzs'}} [options]
 */
export function openArchive(map, volume, options = {}) {
  const mapBytes = bytesOf(map, 'the map');
  const candidates = volume == null ? []
    : Array.isArray(volume) ? volume.map((c, i) => ({ name: String(c?.name ?? i), bytes: bytesOf(c?.bytes, 'a volume') }))
      : [{ name: null, bytes: bytesOf(volume, 'the volume') }];
  const o = newStruct('ploxen_archive_options');
  const handle = allocate(4);
  let mapCopy = 0;
  const copies = [];
  let tallies = 0;
  try {
    const fixed = {
      mapFormat: setting(options.mapFormat, GENERATIONS, 'mapFormat'),
      volumeFormat: setting(options.volumeFormat, GENERATIONS, 'volumeFormat'),
      unpacking: setting(options.unpacking, CODECS, 'unpacking'),
    };
    set(o, 'ploxen_archive_options.map_format', fixed.mapFormat);
    set(o, 'ploxen_archive_options.volume_format', fixed.volumeFormat);
    set(o, 'ploxen_archive_options.unpacking', fixed.unpacking);
    mapCopy = copyIn(mapBytes);
    for (const candidate of candidates) copies.push({ address: copyIn(candidate.bytes), length: candidate.bytes.length });
    const judgement = candidates.length ? judge(mapCopy, mapBytes.length, copies, o) : null;
    let chosen = candidates.length ? 0 : -1;
    if (judgement && judgement.verdict !== 'not-a-map') {
      if (judgement.volume >= 0) chosen = judgement.volume;
      set(o, 'ploxen_archive_options.map_format', judgement.settings.mapFormat);
      set(o, 'ploxen_archive_options.volume_format', judgement.settings.volumeFormat);
      set(o, 'ploxen_archive_options.unpacking', judgement.settings.unpacking);
    }
    const volumeCopy = chosen >= 0 ? copies[chosen] : null;
    tallies = newStruct('ploxen_tallies');
    const status = c.ploxen_archive_open_memory(mapCopy, mapBytes.length, volumeCopy ? volumeCopy.address : 0,
      volumeCopy ? volumeCopy.length : 0, o, handle);
    if (status !== Status.OK) throw errorOf(status, undefined, 'openArchive');
    // The library copied the map's bytes; it reads the volume's in place.
    // From here the archive owns them, and frees them even if it fails.
    const owned = [word(handle), volumeCopy ? volumeCopy.address : 0, tallies];
    if (volumeCopy) copies.splice(chosen, 1);
    tallies = 0;
    if (judgement) {
      judgement.volumeName = chosen >= 0 ? candidates[chosen].name : null;
      judgement.mapFormatGiven = fixed.mapFormat !== 0;
      judgement.settingsGiven = fixed.mapFormat !== 0 || fixed.volumeFormat !== 0 || fixed.unpacking !== 0;
      judgement.mapEmpty = mapBytes.length === 0;
      judgement.oneFile = chosen >= 0 && sameBytes(mapBytes, candidates[chosen].bytes);
      judgement.text = verdictText(judgement);
    }
    return new Archive(...owned, judgement ? Object.freeze(judgement) : null);
  } finally {
    release(mapCopy);
    for (const copy of copies) release(copy.address);
    release(tallies);
    release(handle);
    release(o);
  }
}
