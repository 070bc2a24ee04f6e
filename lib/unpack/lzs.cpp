// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "unpack/lzs.h"

#include <algorithm>

#include "common/buffers.h"
#include "common/byte_order.h"

namespace ploxen::core {
namespace {

// The stream from the bit position on, its next bit in bit 63. At least 57
// bits are the stream's; bytes beyond the input read as 0.
inline uint64_t window(const LzsState& state) {
    return loadBigEndian(state.inputStart, state.inputSize, state.bitPosition >> 3) << (state.bitPosition & 7);
}

inline uint32_t readBits(LzsState& state, int n) {
    const uint32_t bits = static_cast<uint32_t>(window(state) >> (64 - n));
    state.bitPosition += static_cast<uint64_t>(n);
    return bits;
}

// The 4-bit groups that follow "11 11": each 1111 adds 15, the first other
// group v adds v and ends the code. Past the end of the packed bytes the
// groups read as 0, so this always ends.
//
// The groups after a first 1111, a window at a time (lzsReadGroups); out of
// line, so that the token loop stays small for the common lengths.
[[gnu::noinline]] int32_t readManyGroups(LzsState& state) {
    int64_t length = 8 + 15;
    lzsReadGroups(state, UINT64_MAX, length);
    return static_cast<int32_t>(length);
}

// A long length's groups from the first, as far as `bitLimit`: the length,
// or -1 when the groups go on past it.
[[gnu::noinline]] int64_t readGroupsWithin(LzsState& state, uint64_t bitLimit) {
    int64_t length = 8;
    return lzsReadGroups(state, bitLimit, length) ? length : -1;
}

inline int32_t readLongLength(LzsState& state) {
    const uint32_t group = readBits(state, 4);
    return group != 15 ? static_cast<int32_t>(8 + group) : readManyGroups(state);
}

// Decodes a length code from the top of `bits` when it is one of the short
// forms (2 to 7), setting `used` to its size; returns 0 for the long form
// "11 11", of which `used` then counts the 4 bits.
inline uint32_t shortLength(uint64_t bits, uint32_t& used) {
    const uint32_t first = static_cast<uint32_t>(bits >> 62);
    if (first != 3) {
        used = 2;
        return 2 + first;
    }
    const uint32_t second = static_cast<uint32_t>(bits >> 60) & 3;
    used = 4;
    return second != 3 ? 5 + second : 0;
}

}  // namespace

uint32_t lzsReadBits(LzsState& state, int32_t n) {
    if (n <= 0) return 0;
    return readBits(state, n);
}

bool lzsReadGroups(LzsState& state, uint64_t bitLimit, int64_t& length) {
    while (state.bitPosition + 4 <= bitLimit) {
        // The window holds 14 whole groups; the run of 1111 groups at its top
        // is counted at once.
        const uint64_t bits = window(state);
        const uint64_t whole = std::min<uint64_t>(14, (bitLimit - state.bitPosition) / 4);
        const uint64_t ones = ~bits == 0 ? 16 : static_cast<uint64_t>(__builtin_clzll(~bits)) / 4;
        const uint64_t fifteens = std::min(ones, whole);
        length = std::min<int64_t>(length + static_cast<int64_t>(15 * fifteens), INT32_MAX);
        state.bitPosition += 4 * fifteens;
        if (fifteens == whole) continue;
        length = std::min<int64_t>(length + static_cast<int64_t>((bits << (4 * fifteens)) >> 60), INT32_MAX);
        state.bitPosition += 4;
        return true;
    }
    return false;
}

int32_t lzsReadLength(LzsState& state) {
    uint32_t used = 0;
    const uint32_t length = shortLength(window(state), used);
    state.bitPosition += used;
    return length != 0 ? static_cast<int32_t>(length) : readLongLength(state);
}

namespace {

// Decodes the tokens. A streaming run also pauses before a token that may
// need bits not yet given, room the output window does not have, or a long
// length code that goes on past its first 4-bit group (its groups may run
// past the bits at hand; the streaming decoder takes such a token itself).
template <bool Streaming>
void unpackTokens(LzsState& caller, LzsRun& run) {
    // Locals the output's byte stores cannot alias, so they stay in registers.
    LzsState state = caller;
    const uint64_t bitLimit = state.inputSize * 8;
    uint8_t* const historyStart = run.historyStart;
    const Earlier earlier = Streaming ? run.earlier : Earlier{};
    uint8_t* const outputEnd = run.outputEnd;
    const uint64_t pauseBits = run.pauseBits;
    const uint8_t* const pauseCursor = run.pauseCursor;
    uint8_t* cursor = run.cursor;
    for (;;) {
        if constexpr (Streaming) {
            if (pausesBefore(state.bitPosition, cursor, pauseBits, pauseCursor)) {
                run.paused = true;
                break;
            }
        }
        // One window serves a whole token but for the rare long length code:
        // at most 2 + 11 + 4 bits before it.
        const uint64_t bits = window(state);
        if ((bits >> 63) == 0) {
            // Literals (0, then 8 bits), as many as the window holds while no
            // copy comes. A streaming run checks its pause once per window: an
            // item starts only with 8 given bytes at hand, which hold every
            // literal of its window, and the room kept for the longest item
            // holds them too.
            Status fault = Status::Ok;
            for (int used = 0;;) {
                state.bitPosition += 9;
                const uint8_t literal = static_cast<uint8_t>((bits << used) >> 55);
                fault = putLiteral(cursor, outputEnd, state.bitPosition, bitLimit, literal);
                used += 9;
                if (fault != Status::Ok || used > 57 - 9 || ((bits << used) >> 63) != 0) break;
            }
            if (fault != Status::Ok) {
                run.status = fault;
                break;
            }
            continue;
        }
        uint32_t offset;
        uint32_t used;
        if ((bits >> 62) & 1) {  // 1 1, 7-bit offset; 0 is the end marker
            offset = static_cast<uint32_t>(bits >> 55) & 0x7F;
            if (offset == 0) {
                state.bitPosition += 9;
                run.ended = true;
                break;
            }
            used = 9;
        } else {  // 1 0, 11-bit offset
            offset = static_cast<uint32_t>(bits >> 51) & 0x7FF;
            used = 13;
        }
        uint32_t lengthBits = 0;
        uint32_t length = shortLength(bits << used, lengthBits);
        const uint64_t codeEnd = state.bitPosition + used + lengthBits;
        if constexpr (Streaming) {
            // "11 11" then a first group of 1111: the code goes on. It is read
            // here when its groups lie in the bits given (any bits, with the
            // last input) and its copy fits; else the run pauses, and the
            // unpacker takes the copy in pieces.
            if (length == 0 && ((bits << (used + lengthBits)) >> 60) == 15) {
                // Made field by field: a copy of the whole record reads it back
                // wider than it was stored, which stalls the processor.
                LzsState groups;
                groups.inputStart = state.inputStart;
                groups.inputSize = state.inputSize;
                groups.bitPosition = codeEnd;
                const int64_t whole = readGroupsWithin(groups, pauseBits == UINT64_MAX ? UINT64_MAX : bitLimit);
                if (whole < 0 || whole > outputEnd - cursor) {
                    run.paused = true;
                    run.longToken = true;
                    if (whole >= 0) {
                        run.longTokenRead = true;
                        run.longOffset = offset;
                        run.longLength = whole;
                        run.longTokenEnd = groups.bitPosition;
                    }
                    break;
                }
                state.bitPosition = groups.bitPosition;
                length = static_cast<uint32_t>(whole);
            } else {
                state.bitPosition = codeEnd;
            }
        } else {
            state.bitPosition = codeEnd;
        }
        if (length == 0) length = static_cast<uint32_t>(readLongLength(state));

        // Most copies: short, with their bits in the stream and their source
        // in the history.
        if (state.bitPosition <= bitLimit && copyFitsOverWords(cursor, historyStart, outputEnd, offset, length)) {
            copyOverWords(cursor, offset, length);
            cursor += length;
            continue;
        }
        const Status fault =
            putCopy<true>(cursor, historyStart, earlier, outputEnd, state.bitPosition, bitLimit, offset, length);
        if (fault != Status::Ok) {
            run.status = fault;
            break;
        }
    }
    run.cursor = cursor;
    caller = state;
}

}  // namespace

void lzsRunTokens(LzsState& state, LzsRun& run, bool streaming) {
    if (streaming)
        unpackTokens<true>(state, run);
    else
        unpackTokens<false>(state, run);
}

DecodeResult lzsUnpack(const uint8_t* packed, size_t packedSize, uint8_t* output, size_t outputSize) noexcept {
    DecodeResult result;
    if (!buffersUsable(packed, packedSize, output, outputSize)) {
        result.status = Status::InvalidArgument;
        return result;
    }
    LzsState state;
    state.inputStart = packed;
    state.inputSize = packedSize;
    state.outputCursor = output;
    LzsRun run;
    run.historyStart = output;
    run.cursor = output;
    run.outputEnd = output + outputSize;
    unpackTokens<false>(state, run);
    state.outputCursor = run.cursor;
    result.status = run.status;
    result.produced = static_cast<size_t>(state.outputCursor - output);
    result.consumed = static_cast<size_t>(std::min<uint64_t>(packedSize, (state.bitPosition + 7) / 8));
    return result;
}

}  // namespace ploxen::core
