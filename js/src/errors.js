// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The package's errors: each carries the library's status, and an error
// from a damaged stream carries the bytes decoded before the damage.

/** Status numbers of the library, with their names. */
export const Status = Object.freeze({
  OK: 0,
  TRUNCATED_INPUT: 1,
  OUTPUT_OVERFLOW: 2,
  DICTIONARY_UNDERFLOW: 3,
  DICTIONARY_SIZE_OUT_OF_RANGE: 4,
  UNKNOWN_LITERAL: 5,
  UNKNOWN_LENGTH: 6,
  UNKNOWN_DISTANCE: 7,
  VOLUME_SHORT: 8,
  NO_VOLUME: 9,
  NO_MEMORY: 10,
  CANNOT_OPEN: 11,
  INVALID_ARGUMENT: 12,
  NO_SUCH_ENTRY: 13,
  BUFFER_TOO_SMALL: 14,
  SIZE_MISMATCH: 15,
  SIZE_UNKNOWN: 16,
});

/** Any failure the library reports. */
export class PloxenError extends Error {
  constructor(message, status, produced = new Uint8Array(0)) {
    super(message);
    this.name = 'PloxenError';
    /** The library's status number (see Status). */
    this.status = status;
    /** The bytes produced before the failure. */
    this.produced = produced;
  }
}

/**
 * A packed stream that is damaged or cut short; `produced` holds what came
 * before, `consumed` the stream's bytes read up to the damage.
 */
export class DamagedStreamError extends PloxenError {
  constructor(message, status, produced, consumed = 0) {
    super(message, status, produced);
    this.name = 'DamagedStreamError';
    /** The stream's bytes the decoder read, up to the damage. */
    this.consumed = consumed;
  }
}

/** The memory for a buffer could not be obtained. */
export class NoMemoryError extends PloxenError {
  constructor(message) {
    super(message, Status.NO_MEMORY);
    this.name = 'NoMemoryError';
  }
}

/** An input over the size the WebAssembly build takes (see LARGEST_INPUT). */
export class InputTooLargeError extends PloxenError {
  constructor(size, limit) {
    super(`the input is ${size} bytes; this build takes at most ${limit} bytes (1 GiB) at once`,
      Status.INVALID_ARGUMENT);
    this.name = 'InputTooLargeError';
    this.size = size;
    this.limit = limit;
  }
}
