// The two decoders, on buffers the caller owns.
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
// they were, but for up to kOutputScratchBytes right after the last one
// produced, which a copy may write as scratch (within the buffer). They
// allocate nothing and keep no state between calls, so any number of
// threads may decode at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ploxen/export.h"
#include "ploxen/status.hpp"

namespace ploxen {

constexpr size_t kOutputScratchBytes = 7;

struct DecodeResult {
    Status status = Status::Ok;  // Ok once the end marker is reached, else the fault that stopped decoding
    size_t produced = 0;         // bytes written from the start of the output
};

struct DclResult {
    Status status = Status::Ok;
    size_t produced = 0;
    // The two header bytes as the stream gives them, read as signed bytes
    // (a missing byte reads as 0). 0 selects plain literals and any other
    // value coded ones; the dictionary size is the number of low distance
    // bits, 4, 5 or 6 in a well-formed stream.
    int32_t literalMode = 0;
    int32_t dictionaryBits = 0;
};

// A null pointer is accepted only with a size of 0 (InvalidArgument otherwise).
PLOXEN_API DecodeResult lzsUnpack(const uint8_t* packed, size_t packedSize, uint8_t* output,
                                  size_t outputSize) noexcept;
PLOXEN_API DclResult dclExplode(const uint8_t* packed, size_t packedSize, uint8_t* output,
                                size_t outputSize) noexcept;

// A literal-mode byte from 2 to 127, which still selects coded literals.
constexpr bool dclLiteralModeStrange(int32_t literalMode) noexcept { return literalMode > 1; }
// A dictionary size other than 4, 5 or 6. Decoding goes on with it; one
// below 0 or above 25 stops at the first copy of 3 bytes or more.
constexpr bool dclDictionarySizeStrange(int32_t dictionaryBits) noexcept {
    return dictionaryBits < 4 || dictionaryBits > 6;
}

}  // namespace ploxen
