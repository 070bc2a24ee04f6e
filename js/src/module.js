// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The WebAssembly module and what every part of the package needs to talk
// to it: memory in and out, the C structs' fields, and the errors a status
// becomes. The module is compiled once, when the package is imported; it is
// small enough for the synchronous compile every browser allows.
import { wasmBase64 } from './wasm.js';
import { NoMemoryError, InputTooLargeError, PloxenError, DamagedStreamError, Status } from './errors.js';

/** The largest input taken at once: 1 GiB, so that its output has room in 4 GiB of memory. */
export const LARGEST_INPUT = 1024 * 1024 * 1024;

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The C library names a few system calls (for output it never makes here);
// each answers "not supported".
function systemCalls(module) {
  const calls = {};
  for (const wanted of WebAssembly.Module.imports(module)) {
    if (wanted.module !== 'wasi_snapshot_preview1' || wanted.kind !== 'function') continue;
    calls[wanted.name] = wanted.name === 'proc_exit'
      ? (code) => { throw new Error(`the WebAssembly module stopped (${code})`); }
      : () => 52; // ENOSYS
  }
  return { wasi_snapshot_preview1: calls };
}

const compiled = new WebAssembly.Module(decodeBase64(wasmBase64));
const instance = new WebAssembly.Instance(compiled, systemCalls(compiled));
/** The module's exports: the C interface, malloc and free. */
export const c = instance.exports;
c._initialize();

/** The module's memory as bytes; a new view after every call that may grow it. */
export function heap() {
  return new Uint8Array(c.memory.buffer);
}

function data() {
  return new DataView(c.memory.buffer);
}

/** The pointer or size_t (4 bytes in wasm32) at `address`: what a call wrote through an out-pointer. */
export function word(address) {
  return data().getUint32(address, true);
}

/** The uint64_t at `address`. */
export function word64(address) {
  return Number(data().getBigUint64(address, true));
}

const utf8 = new TextDecoder();

/** A C string at `address` as text. */
export function cString(address) {
  address >>>= 0;
  if (address === 0) return null;
  const bytes = heap();
  let end = address;
  while (bytes[end] !== 0) ++end;
  return utf8.decode(bytes.subarray(address, end));
}

/** `size` bytes of the module's memory, or a NoMemoryError. */
export function allocate(size) {
  const address = c.malloc(Math.max(size, 1)) >>> 0;
  if (address === 0) throw new NoMemoryError(`not enough memory for ${size} bytes`);
  return address;
}

export function release(address) {
  if (address) c.free(address);
}

/** The bytes of a Uint8Array (or any ArrayBuffer view, or ArrayBuffer), checked against the limit. */
export function bytesOf(input, what = 'input') {
  let bytes;
  if (input instanceof Uint8Array) bytes = input;
  else if (ArrayBuffer.isView(input)) bytes = new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  else if (input instanceof ArrayBuffer) bytes = new Uint8Array(input);
  else throw new TypeError(`${what} must be a Uint8Array, another ArrayBuffer view or an ArrayBuffer`);
  if (bytes.length > LARGEST_INPUT) throw new InputTooLargeError(bytes.length, LARGEST_INPUT);
  return bytes;
}

/** Copies bytes into newly allocated module memory; returns the address. */
export function copyIn(bytes) {
  const address = allocate(bytes.length);
  heap().set(bytes, address);
  return address;
}

/** A copy of `size` bytes of module memory. */
export function copyOut(address, size) {
  return heap().slice(address, address + size);
}

// The fields that hold signed numbers; the rest are unsigned.
const signedFields = new Set(['status', 'literal_mode', 'dictionary_bits', 'kind', 'detail', 'suggested', 'verdict']);

// Where the compiler put each struct's fields, from the module's own table:
// rows of a name's address, an offset and a size, ended by a null name.
const layout = (() => {
  const table = {};
  for (let row = c.ploxen_wasm_layout() >>> 0; ; row += 12) {
    const view = data();
    const address = view.getUint32(row, true);
    if (address === 0) break;
    const name = cString(address);
    table[name] = {
      offset: view.getUint32(row + 4, true),
      size: view.getUint32(row + 8, true),
      signed: signedFields.has(name.slice(name.indexOf('.') + 1)),
    };
  }
  return table;
})();

/** A zeroed C struct in module memory with its struct_size set; free with release(). */
export function newStruct(type) {
  const size = layout[type].size;
  const address = allocate(size);
  heap().fill(0, address, address + size);
  data().setUint32(address, size, true);
  return address;
}

/** Reads a field of a struct: `get(address, 'ploxen_entry.id')`. */
export function get(address, field) {
  const { offset, size, signed } = layout[field];
  if (size === 8) return word64(address + offset);
  return signed ? data().getInt32(address + offset, true) : word(address + offset);
}

/** Writes a 4-byte field of a struct. */
export function set(address, field, value) {
  data().setInt32(address + layout[field].offset, value, true);
}

/** The library's text for a status. */
export function statusText(status) {
  return cString(c.ploxen_status_text(status));
}

// A text the library writes into a buffer it is given: measured first,
// then written.
function writtenText(write) {
  const length = write(0, 0) >>> 0;
  const buffer = allocate(length + 1);
  try {
    write(buffer, length + 1);
    return cString(buffer);
  } finally {
    release(buffer);
  }
}

/**
 * What went wrong with a stream that did not unpack, in the words the
 * project's stream program prints: `status` the fault, `start` where the
 * stream starts in the input, `consumed` the stream's bytes read (a
 * DamagedStreamError's `consumed`).
 */
export function streamFaultText(status, start, consumed) {
  return writtenText((buffer, size) => c.ploxen_stream_fault_text(status, BigInt(start), BigInt(consumed), buffer, size));
}

/**
 * Why input to be read as a DCL stream is none, in the stream program's
 * words, or null when its first bytes are a DCL header. `bytes` start at
 * the stream's start, which is at `start` in the input.
 */
export function dclHeaderFaultText(bytes, start = 0) {
  const head = allocate(2);
  try {
    heap().set(bytes.subarray(0, 2), head);
    const text = writtenText((buffer, size) => c.ploxen_dcl_header_fault_text(head, Math.min(bytes.length, 2),
      BigInt(start), buffer, size));
    return text === '' ? null : text;
  } finally {
    release(head);
  }
}

/** Whether a status says a packed stream is damaged. */
export function isDecoderFault(status) {
  return c.ploxen_status_is_decoder_fault(status) === 1;
}

/** The error a failed status becomes. */
export function errorOf(status, produced, what) {
  const text = `${what}: ${statusText(status)}`;
  if (status === Status.NO_MEMORY) return new NoMemoryError(text);
  if (isDecoderFault(status)) return new DamagedStreamError(text, status, produced);
  return new PloxenError(text, status, produced);
}

/** Frees native objects that JavaScript forgot without closing them. */
export const forgotten = new FinalizationRegistry((free) => free());
