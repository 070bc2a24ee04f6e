// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The page's worker: every step that reads, judges, unpacks, packs or zips
// runs here, so that the page answers at once whatever the files hold. One
// worker serves one selection of files, or one packed-file job; the page
// ends it when a newer selection comes or the user cancels, which frees
// every byte it held.
import {
  openArchive, explode, lzsUnpack, ImplodeStream, LzsPackStream, defaultVolumeName, outputFileName, typeName, typeHeader,
  statusText, PloxenError, DamagedStreamError, LARGEST_INPUT, Status, streamFaultText, dclHeaderFaultText,
} from '../../js/src/index.js';
import { Zip, ZipPassThrough } from 'fflate';
import {
  packedName, unpackedName, stateText, READ, DECODED, DAMAGED,
} from './words.js';

const MOST_CANDIDATES = 16;
// At most this many maps are judged to find the pair that reads cleanest.
const MOST_MAPS_JUDGED = 8;
const PREVIEW_BYTES = 64 * 1024;

let archive = null;
// The entries as columns, made when listed: what views are sorted and filtered from.
let columns = null;
let cancelled = false;

// The file name's part after the id, per type byte ("" then ".scr"…), made once.
const suffixes = Array.from({ length: 256 }, (_, t) => outputFileName(0, t).slice(1));

const send = (message, transfer = []) => postMessage(message, transfer);

// A long loop's pause, about every 30 ms, in which a cancel or a new view
// can come in.
function breather() {
  let last = performance.now();
  return async () => {
    if (performance.now() - last < 30) return false;
    await new Promise((resolve) => setTimeout(resolve));
    last = performance.now();
    return true;
  };
}

function tooLarge(file) {
  return file.size > LARGEST_INPUT
    ? `${file.name} is ${(file.size / 2 ** 30).toFixed(2)} GiB; the page opens files of up to 1 GiB `
      + '(the command-line program has no such limit)'
    : null;
}

const folderOf = (path) => path.slice(0, path.lastIndexOf('/') + 1);
const lower = (file) => file.name.toLowerCase();

// The volume candidates of a map: the files of its own folder first, then
// the generations' default names, names ending in three digits, the rest.
function candidatesOf(files, map) {
  const defaults = [defaultVolumeName(1), defaultVolumeName(32)];
  const rank = (f) => (folderOf(f.path) === folderOf(map.path) ? 0 : 4)
    + (defaults.includes(lower(f.file)) ? 0 : /\.\d{3}$/.test(lower(f.file)) ? 1 : 2);
  return files.map((f, index) => ({ ...f, index })).filter((f) => f !== map && !lower(f.file).endsWith('.map'))
    .sort((x, y) => rank(x) - rank(y) || x.index - y.index).slice(0, MOST_CANDIDATES);
}

// The maps among the files, resource.map first.
function mapsOf(files) {
  return files.map((f, index) => ({ ...f, index })).filter((f) => lower(f.file).endsWith('.map'))
    .sort((x, y) => Number(lower(y.file) === 'resource.map') - Number(lower(x.file) === 'resource.map')
      || x.index - y.index);
}

const fileBytes = new Map();
async function bytesOf(file) {
  if (!fileBytes.has(file)) fileBytes.set(file, new Uint8Array(await file.arrayBuffer()));
  return fileBytes.get(file);
}

async function tryOpen(map, candidates, settings) {
  const volumes = [];
  for (const c of candidates) volumes.push({ name: c.path, bytes: await bytesOf(c.file) });
  return openArchive(await bytesOf(map.file), volumes.length ? volumes : null, settings);
}

// Opens the archive of a selection: `files` [{file, path}], `held` the map
// a selection of volumes completes, `choice` the map and volume the user
// took ({map, volume}: indexes in `files`, volume -1 for none, null for
// the one judged best for that map).
async function open({ files, held, choice, settings }) {
  const all = held ? [held, ...files] : files;
  const problem = all.map((f) => tooLarge(f.file)).find(Boolean);
  if (problem) return send({ op: 'refused', message: problem });
  const maps = held ? [{ ...held, index: 0 }] : mapsOf(all);
  let map;
  let candidates;
  if (choice) {
    map = { ...all[choice.map], index: choice.map };
    candidates = choice.volume == null ? candidatesOf(all, map)
      : choice.volume >= 0 ? [{ ...all[choice.volume], index: choice.volume }] : [];
  } else {
    if (!maps.length) {
      return send({ op: 'refused', message: 'No map among these files: the map is the small file named like resource.map.' });
    }
    // Several maps: the first that reads clean with one of its candidates.
    for (const m of maps.slice(0, MOST_MAPS_JUDGED)) {
      const c = candidatesOf(all, m);
      if (!map) [map, candidates] = [m, c];
      if (maps.length === 1) break;
      const trial = await tryOpen(m, c, settings).catch(() => null);
      const clean = trial?.judgement?.verdict === 'clean';
      trial?.close();
      if (clean) {
        [map, candidates] = [m, c];
        break;
      }
    }
  }
  archive = await tryOpen(map, candidates, settings);
  fileBytes.clear();
  const { judgement, layout } = archive;
  const volume = judgement?.volumeName != null ? candidates.find((c) => c.path === judgement.volumeName).index : -1;
  const types = [];
  for (let t = 0; t < 256; ++t) types.push({ name: typeName(t), suffix: suffixes[t] });
  const hints = archive.hints();
  send({
    op: 'opened',
    paths: all.map((f) => f.path),
    map: map.index,
    volume,
    maps: mapsOf(all).map((m) => m.index),
    candidates: candidatesOf(all, map).map((c) => c.index),
    layout,
    judged: Boolean(judgement),
    verdict: judgement?.verdict ?? null,
    volumeName: judgement?.volumeName ?? null,
    directories: archive.directories,
    entryCount: archive.entryCount,
    hints: hints.map((h) => ({ kind: h.kind, text: h.text })),
    types,
    statusTexts: Object.values(Status).map((s) => statusText(s)),
  });
}

// Lists the entries as columns, then reads each once for its sizes and
// state, in batches the page shows as they come.
async function list() {
  cancelled = false;
  const n = archive.entryCount;
  const breathe = breather();
  const c = {
    type: new Uint8Array(n), id: new Uint16Array(n), offset: new Uint32Array(n), directory: new Uint16Array(n),
    packed: new Uint32Array(n), unpacked: new Uint32Array(n), status: new Uint8Array(n), flags: new Uint8Array(n),
  };
  for (let i = 0; i < n; ++i) {
    const e = archive.entry(i);
    c.type[i] = e.type;
    c.id[i] = e.id;
    c.offset[i] = e.offset;
    c.directory[i] = e.directory;
    if (await breathe()) {
      if (cancelled) return stopped();
      send({ op: 'progress', done: i, of: n, what: 'Listing' });
    }
  }
  columns = c;
  send({ op: 'entries', columns: { type: c.type, id: c.id, offset: c.offset, directory: c.directory } });
  let from = 0;
  const flush = (to) => {
    send({
      op: 'reads', from, packed: c.packed.slice(from, to), unpacked: c.unpacked.slice(from, to),
      status: c.status.slice(from, to), flags: c.flags.slice(from, to), of: n,
    });
    from = to;
  };
  // The reads go to the page in batches of about 150 ms: each costs the page
  // a redraw of the rows in sight.
  let flushed = performance.now();
  for (let i = 0; i < n; ++i) {
    const read = archive.read(i);
    c.packed[i] = read.packedSize;
    c.unpacked[i] = read.unpackedSize;
    c.status[i] = read.status;
    c.flags[i] = READ | (read.decoded ? DECODED : 0) | (read.damaged ? DAMAGED : 0);
    if (await breathe()) {
      if (cancelled) {
        flush(i + 1);
        return stopped();
      }
      if (performance.now() - flushed > 150) {
        flush(i + 1);
        flushed = performance.now();
      }
    }
  }
  flush(n);
  send({ op: 'listed', hints: archive.hints().map((h) => ({ kind: h.kind, text: h.text })) });
  return undefined;
}


function stopped() {
  cancelled = false;
  send({ op: 'cancelled' });
}

// The rows a view shows: entry indexes, and a directory's heading (as
// -1 - directory) before its entries when the view is in map order.
function view({ query, key, descending }) {
  if (!columns) return;
  const c = columns;
  const n = c.type.length;
  const types = [];
  for (let t = 0; t < 256; ++t) {
    types.push(`${typeName(t) ?? `type ${t.toString(16)}`} ${suffixes[t]}`.toLowerCase());
  }
  // Every word must match: digits alone the start of an id, other words
  // the type's name or extension, or the file name.
  const words = query.trim().toLowerCase().split(/\s+/).filter(Boolean);
  const match = (i) => words.every((w) => (/^\d+$/.test(w) ? String(c.id[i]).startsWith(w)
    : /\d/.test(w) ? `${c.id[i]}${suffixes[c.type[i]]}`.includes(w)
      : types[c.type[i]].includes(w)));
  let picked = [];
  for (let i = 0; i < n; ++i) if (!words.length || match(i)) picked.push(i);
  const order = {
    type: (x, y) => types[c.type[x]].localeCompare(types[c.type[y]]) || c.id[x] - c.id[y],
    id: (x, y) => c.id[x] - c.id[y],
    offset: (x, y) => c.offset[x] - c.offset[y],
    packed: (x, y) => c.packed[x] - c.packed[y],
    unpacked: (x, y) => c.unpacked[x] - c.unpacked[y],
    state: (x, y) => (c.flags[x] & DECODED) - (c.flags[y] & DECODED) || c.status[x] - c.status[y],
  }[key];
  if (order) picked.sort((x, y) => order(x, y) || x - y);
  if (descending) picked.reverse();
  let rows;
  if (!order && !descending) {
    rows = [];
    let directory = -1;
    for (const i of picked) {
      if (c.directory[i] !== directory) rows.push(-1 - (directory = c.directory[i]));
      rows.push(i);
    }
  } else rows = picked;
  picked = null;
  const out = Int32Array.from(rows);
  send({ op: 'view', rows: out, shown: words.length ? out.filter((r) => r >= 0).length : n }, [out.buffer]);
}

// An entry as the program saves it: what was produced, then zeros up to
// the size its header gives (a damaged entry's rest).
function entryBlob(index, withHeader) {
  const read = archive.read(index, { withHeader });
  const pieces = [read.bytes];
  if (read.status !== Status.NO_VOLUME && read.status !== Status.NO_MEMORY) {
    const left = read.unpackedSize - read.produced;
    if (left > 0) pieces.push(new Uint8Array(left));
  }
  return pieces;
}

// What an entry's bytes hold, told by their first bytes alone (never by
// the archive's type names): a picture or a sound the browser shows or
// plays, a MIDI file, or null.
const SIGNATURES = [
  { kind: 'image', type: 'image/png', name: 'PNG picture', at: 0, bytes: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a] },
  { kind: 'image', type: 'image/gif', name: 'GIF picture', at: 0, bytes: [...'GIF87a'].map((ch) => ch.charCodeAt(0)) },
  { kind: 'image', type: 'image/gif', name: 'GIF picture', at: 0, bytes: [...'GIF89a'].map((ch) => ch.charCodeAt(0)) },
  { kind: 'image', type: 'image/jpeg', name: 'JPEG picture', at: 0, bytes: [0xff, 0xd8, 0xff] },
  { kind: 'audio', type: 'audio/wav', name: 'WAV sound', at: 8, bytes: [...'WAVE'].map((ch) => ch.charCodeAt(0)),
    also: [...'RIFF'].map((ch) => ch.charCodeAt(0)) },
  { kind: 'audio', type: 'audio/ogg', name: 'Ogg sound', at: 0, bytes: [...'OggS'].map((ch) => ch.charCodeAt(0)) },
  { kind: 'midi', type: 'audio/midi', name: 'MIDI file', at: 0, bytes: [...'MThd'].map((ch) => ch.charCodeAt(0)) },
];
const startsWith = (bytes, at, expected) => expected.every((b, i) => bytes[at + i] === b);
function mediaOf(bytes) {
  for (const s of SIGNATURES) {
    if (startsWith(bytes, s.at, s.bytes) && (!s.also || startsWith(bytes, 0, s.also))) return s;
  }
  // A BMP's "BM" is common in text: its size field and header length must agree too.
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length >= 26 && bytes[0] === 0x42 && bytes[1] === 0x4d && view.getUint32(2, true) === bytes.length
    && [12, 40, 52, 56, 108, 124].includes(view.getUint32(14, true))) {
    return { kind: 'image', type: 'image/bmp', name: 'BMP picture' };
  }
  return null;
}

// Text when the bytes are whole UTF-8 with no control character but tab,
// CR and LF.
function textOf(bytes) {
  if (!bytes.length) return null;
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
  // eslint-disable-next-line no-control-regex
  return /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]/.test(text) ? null : text;
}

function preview({ index, withHeader }) {
  const read = archive.read(index, { withHeader });
  const bytes = read.bytes.slice(0, PREVIEW_BYTES);
  // What is inside is told from the entry's own bytes, behind the header.
  const own = withHeader ? read.bytes.subarray(typeHeader(archive.entry(index).type).length) : read.bytes;
  const whole = read.status === Status.OK;
  const media = whole ? mediaOf(own) : null;
  const text = whole && !media ? textOf(own.subarray(0, PREVIEW_BYTES)) : null;
  send({
    op: 'preview', index, withHeader, bytes, total: read.bytes.length, produced: read.produced,
    unpackedSize: read.unpackedSize, packedSize: read.packedSize, decoded: read.decoded, status: read.status,
    statusText: read.statusText, damaged: read.damaged,
    media: media && { kind: media.kind, name: media.name, blob: new Blob([own], { type: media.type }) },
    text: text !== null && own.length <= PREVIEW_BYTES ? text : null,
  }, [bytes.buffer]);
}

function download({ index, withHeader }) {
  const entry = archive.entry(index);
  send({ op: 'file', name: entry.fileName, blob: new Blob(entryBlob(index, withHeader)) });
}

// A name met twice gets "-2", "-3"... before its extension.
function uniqueName(name, used) {
  let candidate = name;
  const dot = name.lastIndexOf('.');
  const [stem, extension] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
  for (let n = 2; used.has(candidate); ++n) candidate = `${stem}-${n}${extension}`;
  used.add(candidate);
  return candidate;
}

// The entries `indexes` names (every entry when it is absent), in its order.
async function zip({ withHeader, name, indexes }) {
  cancelled = false;
  const parts = [];
  const zipped = new Zip((error, chunk) => {
    if (error) throw error;
    parts.push(chunk);
  });
  const used = new Set();
  const breathe = breather();
  const n = indexes ? indexes.length : archive.entryCount;
  for (let k = 0; k < n; ++k) {
    const i = indexes ? indexes[k] : k;
    // Entries are stored as they are: they are mostly packed already.
    const file = new ZipPassThrough(uniqueName(archive.entry(i).fileName, used));
    zipped.add(file);
    const pieces = entryBlob(i, withHeader);
    pieces.forEach((piece, p) => file.push(piece, p === pieces.length - 1));
    if (await breathe()) {
      if (cancelled) return stopped();
      send({ op: 'progress', done: k, of: n, what: 'Zipping' });
    }
  }
  zipped.end();
  send({ op: 'file', name, blob: new Blob(parts, { type: 'application/zip' }) });
  return undefined;
}

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or
// a line end, its quotes doubled.
const csvField = (text) => (/[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text);

// The listing of the entries `indexes` names, in its order, as CSV (UTF-8,
// CR LF line ends): the columns the table shows, the offset in hexadecimal
// as the program's listing prints it.
async function csv({ indexes, name }) {
  cancelled = false;
  const c = columns;
  const { unpacking } = archive.layout;
  const lines = ['entry,type,id,offset,packed,unpacked,state'];
  const breathe = breather();
  for (let k = 0; k < indexes.length; ++k) {
    const i = indexes[k];
    const sized = (c.flags[i] & READ) !== 0 && c.status[i] !== Status.NO_VOLUME;
    const state = stateText(c.flags[i], c.status[i], unpacking, statusText(c.status[i]),
      { statusOk: Status.OK, noVolume: Status.NO_VOLUME });
    lines.push([String(i + 1), typeName(c.type[i]) ?? `type ${c.type[i].toString(16)}`, String(c.id[i]),
      c.offset[i].toString(16), sized ? String(c.packed[i]) : '', sized ? String(c.unpacked[i]) : '', state]
      .map(csvField).join(','));
    if (await breathe()) {
      if (cancelled) return stopped();
      send({ op: 'progress', done: k, of: indexes.length, what: 'Writing the listing' });
    }
  }
  send({ op: 'file', name, blob: new Blob([`${lines.join('\r\n')}\r\n`], { type: 'text/csv;charset=utf-8' }) });
  return undefined;
}

// ---- A packed file unpacked, or a file packed ----


async function stream({ file, direction, format, offset, level, literals, dictionary }) {
  const problem = tooLarge(file);
  if (problem) return send({ op: 'failed', message: problem });
  const input = file.slice(offset);
  if (direction === 'unpack') {
    const name = unpackedName(file.name);
    const bytes = new Uint8Array(await input.arrayBuffer());
    // The words are the library's, as the stream program prints them
    // behind the input's name.
    const wrong = format === 'dcl' ? dclHeaderFaultText(bytes, offset) : null;
    if (wrong) return send({ op: 'stream-failed', message: `${file.name}: ${wrong}`, produced: 0, name });
    try {
      const output = (format === 'dcl' ? explode : lzsUnpack)(bytes);
      return send({ op: 'stream-done', name, blob: new Blob([output]), from: bytes.length, to: output.length });
    } catch (error) {
      if (!(error instanceof DamagedStreamError)) throw error;
      const kept = error.produced.length;
      return send({ op: 'stream-failed', message: `${file.name}: ${streamFaultText(error.status, offset, error.consumed)}`,
        produced: kept, name, blob: kept ? new Blob([error.produced]) : null });
    }
  }
  // Packing goes through the streams, a piece at a time, for the progress.
  const name = packedName(file.name, format);
  const packer = format === 'dcl' ? new ImplodeStream({ level, literals, dictionary }) : new LzsPackStream({ level });
  let taken = 0;
  let last = 0;
  const counted = input.stream().pipeThrough(new TransformStream({
    transform(chunk, controller) {
      taken += chunk.length;
      if (performance.now() - last > 100) {
        last = performance.now();
        send({ op: 'progress', done: taken, of: input.size, what: 'Packing' });
      }
      controller.enqueue(chunk);
    },
  }));
  const parts = [];
  let size = 0;
  const reader = counted.pipeThrough(packer).getReader();
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    parts.push(value);
    size += value.length;
  }
  return send({ op: 'stream-done', name, blob: new Blob(parts), from: input.size, to: size });
}

const handlers = {
  open, list, view, preview, download, zip, csv, stream,
  cancel() {
    cancelled = true;
  },
};

onmessage = async (event) => {
  const message = event.data;
  try {
    await handlers[message.op](message);
  } catch (error) {
    const text = error instanceof PloxenError || error instanceof RangeError ? error.message : String(error);
    send({ op: 'failed', request: message.op, message: text });
  }
};
