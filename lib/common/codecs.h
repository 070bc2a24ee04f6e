// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The two formats' decoders and packers, whole-buffer and streaming, on
// buffers the caller owns.
//
// LZS: a bit string read most significant bit first, of literals and copies
// that reach up to 2047 bytes back, ended by an end marker.
// DCL (PKWARE Data Compression Library implode): a literal-mode byte, a
// dictionary-size byte, then a bit string read least significant bit first,
// of literals (plain or coded) and copies with fixed prefix codes, ended by
// an end marker.
//
// Both decoders are given both sizes and stay within them: bits past the
// packed bytes read as 0 and stop decoding with TruncatedInput; a stream
// that holds more than the output buffer keeps what fits and stops with
// OutputOverflow. Output bytes the stream does not produce are left as
// they were: nothing outside the produced bytes is written. They
// allocate nothing and keep no state between calls, so any number of
// threads may decode at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/status.h"

namespace ploxen::core {

struct DecodeResult {
    Status status = Status::Ok;  // Ok once the end marker is reached, else the fault that stopped decoding
    size_t produced = 0;         // bytes written from the start of the output
    // Where the stream stopped: the input bytes up to the one that holds the
    // last bit read (the end marker's, for a whole stream), all of them when
    // the input ended early. Bytes after it follow the stream.
    size_t consumed = 0;
};

struct DclResult {
    Status status = Status::Ok;
    size_t produced = 0;
    size_t consumed = 0;
    // The two header bytes as the stream gives them, read as signed bytes
    // (a missing byte reads as 0). 0 selects plain literals and any other
    // value coded ones; the dictionary size is the number of low distance
    // bits, 4, 5 or 6 in a well-formed stream.
    int32_t literalMode = 0;
    int32_t dictionaryBits = 0;
};

// A null pointer is accepted only with a size of 0 (InvalidArgument otherwise).
DecodeResult lzsUnpack(const uint8_t* packed, size_t packedSize, uint8_t* output,
                       size_t outputSize) noexcept;
DclResult dclExplode(const uint8_t* packed, size_t packedSize, uint8_t* output,
                     size_t outputSize) noexcept;

// ---- Streams that arrive in pieces ----
//
// A streaming decoder takes its input in chunks of any size and gives its
// output as it is produced, keeping only the history the format can reach
// back to (4 KiB); its memory does not grow with the stream. For any way of
// cutting the input, its output, status and stopping point are the
// whole-buffer decoder's with an output buffer that never overflows.
// A DCL stream must give a dictionary size of 4, 5 or 6 (else it ends at
// once with DictionarySizeOutOfRange); any literal mode is taken. A stream
// finishes as soon as the bytes holding its end marker are given, whether
// or not the caller says that no input follows.

// The two formats; Unset stands for "automatic" where a setting allows it.
enum class Codec : int32_t { Unset = 0, Lzs = 1, Dcl = 2 };

struct Unpacker;
struct UnpackerCloser {
    void operator()(Unpacker* unpacker) const noexcept;
};
using UnpackerHandle = std::unique_ptr<Unpacker, UnpackerCloser>;

// A decoder for one stream; NoMemory or InvalidArgument (an unknown format).
Status createUnpacker(Codec format, UnpackerHandle& unpacker) noexcept;

struct StreamStep {
    Status status = Status::Ok;  // Ok while the stream goes on and once it ends cleanly; else its fault
    size_t consumed = 0;         // input bytes taken by this call
    size_t produced = 0;         // output bytes written by this call
    bool finished = false;       // the stream has ended and all its output has been given
};

// Takes input and gives output, as much as both allow. Call it again while
// the stream is not finished: with more input once all of it was taken,
// with room once the output was filled. `lastInput` says that no input
// follows these bytes: bits past them read as 0, and a stream without its
// end marker ends with TruncatedInput. A call may take input past the end
// marker (it reads ahead); unpackerTotals tells where the stream stopped.
// Input given after lastInput, or after the stream finished, is not taken.
StreamStep unpackStream(Unpacker& unpacker, const uint8_t* input, size_t inputSize, uint8_t* output,
                        size_t outputSize, bool lastInput) noexcept;

// Where the unpacker changes its way: with at least kDirectOutputAtLeast
// bytes of the caller's room left it decodes straight into the caller's
// output (a DCL stream once that output also holds the kDclHistory bytes
// a copy may reach back); with less, into its window, copied out after.
// Named here so that tests and fuzzing can aim at both sides of it.
constexpr size_t kDclHistory = 4096;          // the farthest a DCL copy reaches back: 6 low bits
constexpr size_t kLzsHistory = 2048;          // the farthest an LZS copy reaches back: 11 bits of offset
constexpr size_t kDirectOutputAtLeast = 16 * 1024;

struct StreamTotals {
    uint64_t consumed = 0;  // stream bytes read so far; once finished, where the stream stopped
    uint64_t produced = 0;  // bytes of output so far
    bool headerRead = false;  // DCL: the two header bytes have been read
    int32_t literalMode = 0;  // DCL: the header bytes, as signed bytes
    int32_t dictionaryBits = 0;
};
StreamTotals unpackerTotals(const Unpacker& unpacker) noexcept;

// ---- Packing ----
//
// Both packers write strictly valid streams: no copy reaches before the
// start of the data or further back than the format allows (a DCL copy of
// 2 bytes 256 bytes at most, a longer one the dictionary size; an LZS copy
// 2047), and the stream ends with its end marker. The output is the same
// on every platform, and the streaming form gives the whole-buffer form's
// bytes for any way of cutting the input.

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 9;
constexpr int kDefaultLevel = 6;

struct PackOptions {
    int level = kDefaultLevel;       // 1 (fastest) to 9 (smallest)
    bool codedLiterals = false;      // DCL: literals coded with the literal table (for text)
    uint32_t dictionarySize = 4096;  // DCL: 1024, 2048 or 4096 bytes
};

// The largest stream the packers write for `size` bytes: they never take a
// copy that costs more than the literals it stands for, so at most every
// byte as a literal (LZS and plain DCL 9 bits, coded DCL 14), the DCL
// header, and the end marker. 0 means too large: the bound is more than
// any buffer can hold (PTRDIFF_MAX bytes).
size_t lzsPackBound(size_t size) noexcept;
size_t dclImplodeBound(size_t size, const PackOptions& options) noexcept;

struct PackResult {
    Status status = Status::Ok;  // OutputOverflow when the output is too small (use the bound)
    size_t produced = 0;
};

// Packs the whole input. InvalidArgument for a level outside 1..9, a
// dictionary size other than 1024, 2048 or 4096, or a null pointer with a
// size; NoMemory when the packer's tables can't be had.
PackResult lzsPack(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize,
                   const PackOptions& options = {}) noexcept;
PackResult dclImplode(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize,
                      const PackOptions& options = {}) noexcept;

struct Packer;
struct PackerCloser {
    void operator()(Packer* packer) const noexcept;
};
using PackerHandle = std::unique_ptr<Packer, PackerCloser>;

// A packer for one stream, in memory that does not depend on its length.
Status createPacker(Codec format, const PackOptions& options, PackerHandle& packer) noexcept;

// Takes input and gives packed output, as much as both allow; `lastInput`
// says no input follows, after which the stream is ended once all of it is
// given. Call again until `finished`: with more input once all was taken,
// with room once the output was filled.
StreamStep packStream(Packer& packer, const uint8_t* input, size_t inputSize, uint8_t* output,
                      size_t outputSize, bool lastInput) noexcept;

// A literal-mode byte from 2 to 127, which still selects coded literals.
constexpr bool dclLiteralModeStrange(int32_t literalMode) noexcept { return literalMode > 1; }
// A dictionary size other than 4, 5 or 6. Decoding goes on with it; one
// below 0 or above 25 stops at the first copy of 3 bytes or more.
constexpr bool dclDictionarySizeStrange(int32_t dictionaryBits) noexcept {
    return dictionaryBits < 4 || dictionaryBits > 6;
}

}  // namespace ploxen::core
