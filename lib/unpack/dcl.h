// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Explode decoder for the PKWARE Data Compression Library implode format.
//
// Stream: byte 0 is the literal mode (0: literals are 8 plain bits, any other
// value: literals are codes of the literal table), byte 1 the dictionary size
// k (4, 5 or 6), then a bit string read least significant bit first. Items:
//   0, literal                        one byte
//   1, length code, extra bits,       copy `length` bytes from `distance`
//      distance code, low bits        bytes back
// The length row gives a base and a count of extra bits; lengths run from 2
// to 518, and 519 (base 264 with eight 1 bits) ends the stream. The distance
// row gives the high part c; the low part has 2 bits for a length of 2 and k
// bits otherwise, and distance = (c << bits | low) + 1.
//
// Copies run front to back, so a distance shorter than the length repeats
// the bytes just written. The output buffer is the history.
//
// Both buffer sizes are known and both are respected:
//  - Bits past the end of the packed bytes read as 0, and a missing header
//    byte reads as 0. An item that needs any bit past the end is not carried
//    out: decoding stops with TruncatedInput.
//  - A literal or copy that does not fit in the output writes what fits and
//    stops with OutputOverflow.
//  - A dictionary size outside 0..25 (bytes 0x80..0xFF read as negative, and
//    26..127) gives no usable number of low bits: literals and copies of
//    length 2 still decode, and the first longer copy stops decoding with
//    DictionarySizeOutOfRange.
// Output bytes the stream does not produce are left to the caller.
#pragma once

#include <cstdint>

#include "common/codecs.h"
#include "common/dcl_tables.h"
#include "unpack/dcl_walk.h"
#include "unpack/item_run.h"

namespace ploxen::core {

struct DclState {
    const uint8_t* streamStart = nullptr;  // packed start + 2
    uint64_t bitPosition = 0;              // bits consumed since streamStart
    uint64_t streamSize = 0;               // bytes; bits beyond them read as 0
};

// The next n bits (0..32) of a bit string of `size` bytes, first bit least
// significant; advances the bit position by n.
uint32_t dclReadBits(const uint8_t* start, uint64_t size, int32_t n, uint64_t& bitPosition);

// The same bits as dclReadBits, leaving the bit position unchanged.
uint32_t dclPeekBits(const uint8_t* start, uint64_t size, int32_t n, const uint64_t& bitPosition);

// One run of the item loop: the stream's settings, where the output goes,
// and, for a stream that arrives in pieces, where the run pauses.
struct DclRun : ItemRun {
    int32_t literalMode = 0;
    int32_t dictionaryBits = 0;
};

using DclItemLoop = void (*)(DclState& state, DclRun& run);

// The item loop for a walk (the one-by-one walk where that one is not
// available), for a whole stream or for one arriving in pieces.
DclItemLoop dclItemLoop(DclWalk walk, bool streaming);

// One peek of `peekWidth` bits, then the row whose code equals the low bits
// of the peek (by the index tables for the format's three tables, by a walk
// over the rows for any other): its code is consumed and its value
// returned. -1 when no row matches.
int32_t dclLookup(DclState& state, DclCodeTable table, int peekWidth);

// dclExplode, the decoder with the index tables, is part of the public
// interface. This is the same with a given form (the one-by-one walk where
// that one is not available), for testing and measuring the forms side by
// side.
DclResult dclExplodeWith(DclWalk walk, const uint8_t* packed, size_t packedSize, uint8_t* output,
                         size_t outputSize) noexcept;

}  // namespace ploxen::core
