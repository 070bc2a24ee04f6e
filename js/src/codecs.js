// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// One-shot packing and unpacking of whole buffers, and the same as Web
// Streams that hold no more than a few hundred KiB whatever the stream's size.
import {
  c, allocate, release, bytesOf, copyIn, copyOut, heap, newStruct, get, set, errorOf, forgotten, word,
} from './module.js';
import { DamagedStreamError, PloxenError, Status } from './errors.js';

const LZS = 1;
const DCL = 2;

/** Joins pieces into one array. */
function joined(pieces) {
  if (pieces.length === 1) return pieces[0];
  const all = new Uint8Array(pieces.reduce((total, piece) => total + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    all.set(piece, at);
    at += piece.length;
  }
  return all;
}

// ---- Unpacking ----

// With the unpacked size hinted, the whole-buffer decoder writes straight
// into a buffer of that size; it gives the streaming decoder's result for
// every DCL stream the streaming decoder takes (dictionary sizes 4 to 6),
// so other DCL headers, and a hint that proves too small, go the streaming
// way. Returns null where it does not apply.
function unpackHinted(codec, bytes, sizeHint, what) {
  if (codec === DCL && !(bytes.length >= 2 && bytes[1] >= 4 && bytes[1] <= 6)) return null;
  const result = newStruct('ploxen_decode_result');
  let packed = 0;
  let output = 0;
  try {
    packed = copyIn(bytes);
    output = allocate(sizeHint);
    const decode = codec === DCL ? c.ploxen_dcl_explode : c.ploxen_lzs_unpack;
    const status = decode(packed, bytes.length, output, sizeHint, result);
    if (status === Status.OUTPUT_OVERFLOW) return null;
    const produced = copyOut(output, get(result, 'ploxen_decode_result.produced'));
    if (status !== Status.OK) {
      const error = errorOf(status, produced, what);
      error.consumed = get(result, 'ploxen_decode_result.consumed');
      throw error;
    }
    return produced;
  } finally {
    release(output);
    release(packed);
    release(result);
  }
}

// Otherwise the streaming decoder, given the whole input at once, writes
// into a buffer of four times the input, copied out each time it fills.
function unpackWhole(codec, input, sizeHint, what) {
  const bytes = bytesOf(input);
  if (!Number.isInteger(sizeHint) || sizeHint < 0) throw new RangeError('sizeHint must be a whole number of bytes');
  const hinted = sizeHint > 0 ? unpackHinted(codec, bytes, sizeHint, what) : null;
  if (hinted) return hinted;
  const room = Math.min(Math.max(bytes.length * 4, 64 * 1024), 64 * 1024 * 1024);
  const state = coder('unpack', codec, {}, what, bytes.length, room);
  const pieces = [];
  try {
    state.feed(bytes, true, { enqueue: (piece) => pieces.push(piece) });
    return joined(pieces);
  } catch (error) {
    if (error instanceof PloxenError) error.produced = joined(pieces);
    throw error;
  } finally {
    state.free();
  }
}

/**
 * Unpacks one DCL (implode) stream. Bytes after the stream's end are ignored.
 * @param {Uint8Array} bytes
 * @param {{sizeHint?: number}} [options] the unpacked size, when known, spares copies
 */
export function explode(bytes, { sizeHint = 0 } = {}) {
  return unpackWhole(DCL, bytes, sizeHint, 'explode');
}

/** Unpacks one LZS stream. Bytes after the stream's end are ignored. */
export function lzsUnpack(bytes, { sizeHint = 0 } = {}) {
  return unpackWhole(LZS, bytes, sizeHint, 'lzsUnpack');
}

// ---- Packing ----

const LITERALS = { plain: 0, coded: 1 };

// The options as the C struct; wrong values are RangeErrors.
function packOptions(codec, { level = 6, literals = 'plain', dictionary = 4096 } = {}) {
  if (!Number.isInteger(level) || level < 1 || level > 9) throw new RangeError('level must be 1 to 9');
  if (codec === DCL && !(literals in LITERALS)) throw new RangeError("literals must be 'plain' or 'coded'");
  if (codec === DCL && ![1024, 2048, 4096].includes(dictionary)) {
    throw new RangeError('dictionary must be 1024, 2048 or 4096');
  }
  const options = newStruct('ploxen_pack_options');
  set(options, 'ploxen_pack_options.level', level);
  if (codec === DCL) {
    set(options, 'ploxen_pack_options.coded_literals', LITERALS[literals]);
    set(options, 'ploxen_pack_options.dictionary_size', dictionary);
  }
  return options;
}

function packWhole(codec, input, settings, what) {
  const bytes = bytesOf(input);
  const options = packOptions(codec, settings);
  let data = 0;
  let output = 0;
  const produced = allocate(4);
  try {
    const bound = (codec === DCL ? c.ploxen_dcl_implode_bound(bytes.length, options)
      : c.ploxen_lzs_pack_bound(bytes.length)) >>> 0;
    data = copyIn(bytes);
    output = allocate(bound);
    const pack = codec === DCL ? c.ploxen_dcl_implode : c.ploxen_lzs_pack;
    const status = pack(data, bytes.length, output, bound, options, produced);
    if (status !== Status.OK) throw errorOf(status, undefined, what);
    return copyOut(output, word(produced));
  } finally {
    release(output);
    release(data);
    release(produced);
    release(options);
  }
}

/**
 * Packs bytes as one DCL (implode) stream.
 * @param {Uint8Array} bytes
 * @param {{level?: number, literals?: 'plain'|'coded', dictionary?: 1024|2048|4096}} [options]
 */
export function implode(bytes, options = {}) {
  return packWhole(DCL, bytes, options, 'implode');
}

/** Packs bytes as one LZS stream; `level` 1 to 9. */
export function lzsPack(bytes, { level = 6 } = {}) {
  return packWhole(LZS, bytes, { level }, 'lzsPack');
}

// ---- Streams ----

const CHUNK = 256 * 1024;

// One native unpacker or packer and its two buffers, fed piece by piece:
// a stream's chunks, or a whole input at once.
function coder(kind, codec, settings, what, inputRoom = CHUNK, outputRoom = CHUNK) {
  const options = kind === 'pack' ? packOptions(codec, settings) : 0;
  const handle = allocate(4);
  const status = kind === 'pack' ? c.ploxen_packer_create(codec, options, handle)
    : c.ploxen_unpacker_create(codec, handle);
  const native = word(handle);
  release(handle);
  release(options);
  if (status !== Status.OK) throw errorOf(status, undefined, what);
  const state = { native, input: 0, output: 0, step: 0, finished: false };
  state.free = () => {
    if (!state.native) return;
    if (kind === 'pack') c.ploxen_packer_free(state.native);
    else c.ploxen_unpacker_free(state.native);
    release(state.input);
    release(state.output);
    release(state.step);
    state.native = 0;
  };
  try {
    state.input = allocate(inputRoom);
    state.output = allocate(outputRoom);
    state.step = newStruct('ploxen_stream_step');
  } catch (error) {
    state.free();
    throw error;
  }
  const stepOf = kind === 'pack' ? c.ploxen_packer_step : c.ploxen_unpacker_step;
  // A damaged stream's error says how far the decoder read it.
  const withConsumed = (error) => {
    if (kind === 'pack') return error;
    const totals = newStruct('ploxen_stream_totals');
    try {
      if (c.ploxen_unpacker_totals(state.native, totals) === Status.OK) {
        error.consumed = get(totals, 'ploxen_stream_totals.consumed');
      }
    } finally {
      release(totals);
    }
    return error;
  };
  // Gives a piece of input (at most inputRoom bytes) and enqueues all the
  // output it brings, until the input is taken and the output not full.
  state.feed = (piece, last, controller) => {
    heap().set(piece, state.input);
    let taken = 0;
    for (;;) {
      const status = stepOf(state.native, state.input + taken, piece.length - taken, state.output, outputRoom,
        last ? 1 : 0, state.step);
      const consumed = get(state.step, 'ploxen_stream_step.consumed');
      const produced = get(state.step, 'ploxen_stream_step.produced');
      taken += consumed;
      if (produced > 0) controller.enqueue(copyOut(state.output, produced));
      if (status !== Status.OK) throw withConsumed(errorOf(status, undefined, what));
      if (get(state.step, 'ploxen_stream_step.finished')) {
        state.finished = true;
        return;
      }
      if (consumed === 0 && produced === 0) {
        if (last) {
          throw withConsumed(new DamagedStreamError(`${what}: the stream ends before its end marker`,
            Status.TRUNCATED_INPUT));
        }
        return;
      }
      if (taken === piece.length && produced < outputRoom && !last) return;
    }
  };
  return state;
}

// Whether this runtime tells a transformer that its stream was cancelled
// or aborted (the `cancel` hook came to the Streams standard in 2023; Node
// 18, for one, lacks it). The hook is called at once when it is there.
const hasCancelHook = (() => {
  let called = false;
  new TransformStream({ cancel() { called = true; } }).readable.cancel();
  return called;
})();

// A runtime without the hook gets the two ends wrapped: the wrappers hear
// the cancel and the abort, free the native coder, and pass them on.
function freeOnCancel(stream, free) {
  const reader = stream.readable.getReader();
  const writer = stream.writable.getWriter();
  const readable = new ReadableStream({
    async pull(controller) {
      const { value, done } = await reader.read();
      if (done) controller.close();
      else controller.enqueue(value);
    },
    cancel(reason) {
      free();
      return reader.cancel(reason);
    },
  }, { highWaterMark: 0 });
  const writable = new WritableStream({
    write: (chunk) => writer.write(chunk),
    close: () => writer.close(),
    abort(reason) {
      free();
      return writer.abort(reason);
    },
  });
  Object.defineProperty(stream, 'readable', { value: readable });
  Object.defineProperty(stream, 'writable', { value: writable });
}

class CoderStream extends TransformStream {
  constructor(kind, codec, settings, what) {
    const state = coder(kind, codec, settings, what);
    const token = {};
    // Frees the native coder as soon as the stream is done with, however
    // it ends: its memory is the module's, which never shrinks, and a
    // garbage collection may come too late.
    const free = () => {
      state.free();
      forgotten.unregister(token);
    };
    super({
      transform(chunk, controller) {
        // A stream that has ended ignores what follows it.
        const bytes = bytesOf(chunk, 'each chunk');
        try {
          for (let at = 0; at < bytes.length && !state.finished; at += CHUNK) {
            state.feed(bytes.subarray(at, at + CHUNK), false, controller);
          }
        } catch (error) {
          free();
          throw error;
        }
      },
      flush(controller) {
        try {
          if (!state.finished) state.feed(new Uint8Array(0), true, controller);
        } finally {
          free();
        }
      },
      cancel: free,
    });
    forgotten.register(this, state.free, token);
    if (!hasCancelHook) freeOnCancel(this, free);
  }
}

/** Unpacks a DCL stream as it arrives: `readable.pipeThrough(new ExplodeStream())`. */
export class ExplodeStream extends CoderStream {
  constructor() {
    super('unpack', DCL, {}, 'ExplodeStream');
  }
}

/** Unpacks an LZS stream as it arrives. */
export class LzsUnpackStream extends CoderStream {
  constructor() {
    super('unpack', LZS, {}, 'LzsUnpackStream');
  }
}

/** Packs what arrives as one DCL stream; the options are implode's. */
export class ImplodeStream extends CoderStream {
  constructor(options = {}) {
    super('pack', DCL, options, 'ImplodeStream');
  }
}

/** Packs what arrives as one LZS stream; `level` 1 to 9. */
export class LzsPackStream extends CoderStream {
  constructor({ level = 6 } = {}) {
    super('pack', LZS, { level }, 'LzsPackStream');
  }
}
