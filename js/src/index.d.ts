// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Types of the ploxen package: the library built for WebAssembly.

/** The library's status numbers. */
export declare const Status: Readonly<{
  OK: 0; TRUNCATED_INPUT: 1; OUTPUT_OVERFLOW: 2; DICTIONARY_UNDERFLOW: 3; DICTIONARY_SIZE_OUT_OF_RANGE: 4;
  UNKNOWN_LITERAL: 5; UNKNOWN_LENGTH: 6; UNKNOWN_DISTANCE: 7; VOLUME_SHORT: 8; NO_VOLUME: 9; NO_MEMORY: 10;
  CANNOT_OPEN: 11; INVALID_ARGUMENT: 12; NO_SUCH_ENTRY: 13; BUFFER_TOO_SMALL: 14; SIZE_MISMATCH: 15;
  SIZE_UNKNOWN: 16;
}>;

/** Any failure the library reports. */
export declare class PloxenError extends Error {
  /** The library's status number (see Status). */
  readonly status: number;
  /** The bytes produced before the failure. */
  readonly produced: Uint8Array;
}
/** A packed stream that is damaged or cut short; `produced` holds what came before. */
export declare class DamagedStreamError extends PloxenError {
  /** The stream's bytes the decoder read, up to the damage. */
  readonly consumed: number;
}
/** The memory for a buffer could not be obtained. */
export declare class NoMemoryError extends PloxenError {}
/** An input over LARGEST_INPUT bytes. */
export declare class InputTooLargeError extends PloxenError {
  readonly size: number;
  readonly limit: number;
}

/** The largest input taken at once: 1 GiB. */
export declare const LARGEST_INPUT: number;
/** The library's version, as "1.2.0". */
export declare const version: string;
/** The library's short English text for a status. */
export declare function statusText(status: number): string;
/**
 * What went wrong with a stream that did not unpack, in the words the
 * project's stream program prints: the fault's status, where the stream
 * starts in the input, and the stream's bytes read (a DamagedStreamError's
 * `consumed`).
 */
export declare function streamFaultText(status: number, start: number, consumed: number): string;
/** Why bytes to be read as a DCL stream are none, in the stream program's words; null for a DCL header. */
export declare function dclHeaderFaultText(bytes: Uint8Array, start?: number): string | null;

export type Bytes = Uint8Array | ArrayBufferView | ArrayBuffer;

export interface UnpackOptions {
  /** The unpacked size, when known: spares copies. */
  sizeHint?: number;
}
export interface ImplodeOptions {
  /** 1 (fastest) to 9 (smallest); 6 by default. */
  level?: number;
  /** 'coded' codes literals with the literal table (for text); 'plain' by default. */
  literals?: 'plain' | 'coded';
  /** 1024, 2048 or 4096 (the default). */
  dictionary?: 1024 | 2048 | 4096;
}
export interface LzsPackOptions {
  level?: number;
}

/** Unpacks one DCL (implode) stream; bytes after its end are ignored. */
export declare function explode(bytes: Bytes, options?: UnpackOptions): Uint8Array;
/** Unpacks one LZS stream; bytes after its end are ignored. */
export declare function lzsUnpack(bytes: Bytes, options?: UnpackOptions): Uint8Array;
/** Packs bytes as one DCL (implode) stream. */
export declare function implode(bytes: Bytes, options?: ImplodeOptions): Uint8Array;
/** Packs bytes as one LZS stream. */
export declare function lzsPack(bytes: Bytes, options?: LzsPackOptions): Uint8Array;

/** Unpacks a DCL stream as it arrives, in bounded memory. */
export declare class ExplodeStream extends TransformStream<Bytes, Uint8Array> {
  constructor();
}
/** Unpacks an LZS stream as it arrives. */
export declare class LzsUnpackStream extends TransformStream<Bytes, Uint8Array> {
  constructor();
}
/** Packs what arrives as one DCL stream. */
export declare class ImplodeStream extends TransformStream<Bytes, Uint8Array> {
  constructor(options?: ImplodeOptions);
}
/** Packs what arrives as one LZS stream. */
export declare class LzsPackStream extends TransformStream<Bytes, Uint8Array> {
  constructor(options?: LzsPackOptions);
}

export type Generation = 1 | 32;
export interface ArchiveOptions {
  mapFormat?: 'auto' | Generation;
  volumeFormat?: 'auto' | Generation;
  unpacking?: 'auto' | 'dcl' | 'lzs';
}
export interface Layout {
  readonly mapFormat: Generation;
  readonly volumeFormat: Generation;
  readonly unpacking: 'dcl' | 'lzs';
  readonly mapFormatDetected: boolean;
  /** Bytes of a map entry: 5 or 6. */
  readonly entryLength: number;
  readonly mapSize: number;
  readonly hasVolume: boolean;
  readonly volumeSize: number;
}
export interface Directory {
  readonly type: number;
  readonly typeName: string | null;
  readonly offset: number;
  readonly length: number;
  readonly firstEntry: number;
  readonly entryCount: number;
  readonly holeBytes: number;
}
export interface Entry {
  /** Its place in map order, from 0. */
  readonly index: number;
  /** Its directory's type byte. */
  readonly type: number;
  readonly typeName: string | null;
  readonly extension: string | null;
  readonly id: number;
  /** Where its header starts in the volume. */
  readonly offset: number;
  readonly directory: number;
  /** "<id>.<extension>", as the program saves it. */
  readonly fileName: string;
}
export interface EntryRead {
  /** Every byte produced (after the type header, when asked for): fewer than unpackedSize for a damaged entry. */
  readonly bytes: Uint8Array;
  readonly status: number;
  readonly statusText: string;
  readonly ok: boolean;
  /** A decoder fault, a short volume or a stream that ended before its size. */
  readonly damaged: boolean;
  readonly decoded: boolean;
  readonly packedSize: number;
  readonly unpackedSize: number;
  readonly produced: number;
}
export type Verdict = 'clean' | 'not-a-map' | 'no-volume' | 'entries-past-volume' | 'headers-wrong'
  | 'decodes-fail' | 'undecided' | 'other-layout';

/** What the settings of an archive were judged by: what the chosen ones read on a sample. */
export interface Judgement {
  /** 'clean', or what even the best settings read badly. */
  readonly verdict: Verdict;
  /** The verdict in words, with its counts. */
  readonly text: string;
  readonly detail: number;
  /** The settings chosen, as numbers (codecs: 1 LZS, 2 DCL). */
  readonly settings: { readonly mapFormat: number; readonly volumeFormat: number; readonly unpacking: number };
  /** The chosen candidate's index and name (null for a volume given alone). */
  readonly volume: number;
  readonly volumeName: string | null;
  readonly volumeSize: number;
  readonly entries: number;
  readonly sampled: number;
  readonly pastVolume: number;
  readonly wrongHeaders: number;
  readonly decodesTried: number;
  readonly decodesFailed: number;
  /** The furthest volume byte the sampled entries reach. */
  readonly furthest: number;
  /** Sampled entries inside the volume whose header fits and that, if unpacked, came out whole. */
  readonly readClean: number;
  /** The map's bytes are empty. */
  readonly mapEmpty: boolean;
  /** The chosen volume holds the map's very bytes. */
  readonly oneFile: boolean;
  readonly mapFormatGiven: boolean;
  readonly settingsGiven: boolean;
}

export interface Hint {
  /** The rule the reading broke, 'settings' where only the sample tells, or what even the best reads badly. */
  readonly kind: 'not-a-map' | 'map-entry-size' | 'volume-empty' | 'entries-past-volume' | 'volume-format'
    | 'unpacking' | 'one-file' | 'settings' | 'no-volume' | 'headers-wrong' | 'decodes-fail' | 'other-layout';
  readonly detail: number;
  /** The setting to try for the kind: a generation, or for 'unpacking' the codec (0 where none). */
  readonly suggested: Generation | 'dcl' | 'lzs' | 0;
  /** The settings that read the archive, to open it with; null where none does. */
  readonly settings: { readonly mapFormat: Generation; readonly volumeFormat: Generation;
    readonly unpacking: 'dcl' | 'lzs' } | null;
  readonly count: number;
  readonly of: number;
  readonly volumeSize: number;
  /** The hint in plain words. */
  readonly text: string;
}

export declare class Archive {
  private constructor();
  /** What the settings were judged by; null when no volume was given. */
  readonly judgement: Judgement | null;
  readonly layout: Layout;
  readonly directories: readonly Directory[];
  /** How many entries the map lists. */
  readonly entryCount: number;
  /**
   * Every entry in map order, made at the first use: a file that is no map
   * can list millions, so look at hints() first.
   */
  readonly entries: readonly Entry[];
  /** One entry by its index, without making the others. */
  entry(index: number): Entry;
  /** The first entry with this type byte (top bit included) and id. */
  find(type: number, id: number): Entry | undefined;
  /** Reads an entry; never throws for a damaged one. */
  read(entry: Entry | number, options?: { withHeader?: boolean }): EntryRead;
  /** The judging rules' hints, from the map, the volume and the entries read so far. */
  hints(): Hint[];
  close(): void;
}

/** Opens an archive from its map's and volume's bytes (volume null: list only). */
/** A file that may be the volume. */
export interface VolumeCandidate {
  readonly name: string;
  readonly bytes: Bytes;
}

/**
 * Opens an archive from its map's bytes and its volume: its bytes, several
 * candidates of which the one that reads cleanest is taken, or null (list
 * only). Settings left 'auto' are judged from the archive itself.
 */
export declare function openArchive(map: Bytes, volume: Bytes | readonly VolumeCandidate[] | null,
  options?: ArchiveOptions): Archive;

export declare function typeName(typeByte: number): string | null;
export declare function typeExtension(typeByte: number): string | null;
/** "<id>.<extension>"; a RangeError for an id outside 0 to 65535 or a type byte outside 0 to 255. */
export declare function outputFileName(id: number, typeByte: number): string;
export declare function typeHeader(typeByte: number): Uint8Array;
/** The volume's name a generation uses when none is given: "resource.000" (1) or "reszeb.000" (32). */
export declare function defaultVolumeName(generation: Generation): string;
