// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// LZS decoder: unpacks one LZS stream held in memory.
//
// The stream is a string of bits read most significant bit first. Tokens:
//   0 bbbbbbbb                 literal byte b
//   1 1 ddddddd  (d = 1..127)  copy, offset d, then a length code
//   1 1 0000000                end marker
//   1 0 ddddddddddd            copy, offset d (0..2047), then a length code
// Length codes: 00=2 01=3 10=4 1100=5 1101=6 1110=7, then 1111 followed by
// 4-bit groups: each group 1111 adds 15 and the first other group v ends the
// code with 8 + v added, so there is no upper limit.
//
// Copies run front to back, so an offset shorter than the length repeats the
// bytes just written. The output buffer is the history: a copy may not reach
// before its start (DictionaryUnderflow).
//
// Both buffer sizes are known and both are respected:
//  - Bits past the end of the packed bytes read as 0. A literal or copy that
//    needs any of them is not carried out: decoding stops with
//    TruncatedInput, so a stream without an end marker ends at once. (An end marker completed by those 0 bits ends it as usual.)
//  - A literal or copy that does not fit in the output writes what fits and
//    stops with OutputOverflow.
//  - A long copy with offset 0 has no source; its bytes are written as 0.
// Output bytes the stream does not produce are left to the caller.
#pragma once

#include <cstdint>

#include "common/codecs.h"
#include "unpack/item_run.h"

namespace ploxen::core {

struct LzsState {
    const uint8_t* inputStart = nullptr;
    uint8_t* outputCursor = nullptr;
    uint64_t bitPosition = 0;  // bits consumed since inputStart
    uint64_t inputSize = 0;    // bytes; bits beyond them read as 0
};

// The next n bits, first bit most significant; n from 1 to 32. For n <= 0
// returns 0 and consumes nothing.
uint32_t lzsReadBits(LzsState& state, int32_t n);

// Reads the 4-bit groups of a long length code that lie wholly below
// `bitLimit`, adding them to `length` (kept to INT32_MAX); true once the
// group that ends the code was read.
bool lzsReadGroups(LzsState& state, uint64_t bitLimit, int64_t& length);

// Reads one length code; the result is at least 2 and saturates at INT32_MAX.
int32_t lzsReadLength(LzsState& state);

// One run of the token loop. A streaming run also pauses before a long
// length code with more than one group (longToken) whose groups or copy do
// not fit the run, which the caller takes on.
struct LzsRun : ItemRun {
    bool longToken = false;
    // A long token the run paused at only for want of room has its length
    // read: its offset and length, and where its bits end.
    bool longTokenRead = false;
    uint32_t longOffset = 0;
    int64_t longLength = 0;
    uint64_t longTokenEnd = 0;
};

void lzsRunTokens(LzsState& state, LzsRun& run, bool streaming);

// lzsUnpack, the decoder itself, is part of the public interface.

}  // namespace ploxen::core
