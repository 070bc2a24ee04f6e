// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// What the two decoders' item loops share: the record of one run over the
// output, the pause of a streaming run, and the bound checks and writes of a
// literal and of a copy once its bits are read. The bit formats differ and
// stay in each decoder; from the decoded item on, both formats behave alike.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "unpack/copy_back.h"

namespace ploxen::core {

// Bytes of the stream just before the output's history, held apart.
struct Earlier {
    const uint8_t* end = nullptr;
    uint64_t size = 0;
};

// One run of an item loop: where the output goes and, for a stream that
// arrives in pieces, where the run pauses.
struct ItemRun {
    uint8_t* historyStart = nullptr;  // the first byte of the history in the output
    uint8_t* cursor = nullptr;        // where the next byte goes; moved by the run
    uint8_t* outputEnd = nullptr;
    // Streaming runs only: they pause before an item that starts at or past
    // pauseBits, or once the cursor has passed pauseCursor.
    uint64_t pauseBits = 0;
    const uint8_t* pauseCursor = nullptr;
    // LZS streaming runs only: the stream's bytes just before historyStart,
    // when they are kept elsewhere; a copy may reach back into them.
    Earlier earlier;
    // How the run ended: the end marker, a pause, or a fault in status.
    bool ended = false;
    bool paused = false;
    Status status = Status::Ok;
};

// Whether a streaming run stops before its next item: the item may need bits
// not yet given, or room the output window does not have.
inline bool pausesBefore(uint64_t bitPosition, const uint8_t* cursor, uint64_t pauseBits, const uint8_t* pauseCursor) {
    return bitPosition >= pauseBits || cursor > pauseCursor;
}

// Writes a literal whose bits end at `bitPosition`: TruncatedInput when they
// run past the stream's `bitLimit`, OutputOverflow when the output is full.
inline Status putLiteral(uint8_t*& cursor, const uint8_t* outputEnd, uint64_t bitPosition, uint64_t bitLimit,
                         uint8_t literal) {
    if (bitPosition > bitLimit) return Status::TruncatedInput;
    if (cursor == outputEnd) return Status::OutputOverflow;
    *cursor++ = literal;
    return Status::Ok;
}

// Whether copyOverWords can write a copy: at most 16 bytes, its source
// wholly written, the 16 bytes that end on its source's last byte in the
// history, and room for it. Most copies are such.
inline bool copyFitsOverWords(const uint8_t* cursor, const uint8_t* historyStart, const uint8_t* outputEnd,
                              uint32_t distance, uint32_t length) {
    return length <= 16 && distance >= length &&
           uint64_t{distance} + 16 <= static_cast<uint64_t>(cursor - historyStart) + length &&
           length <= static_cast<uint64_t>(outputEnd - cursor);
}

// Writes a copy whose bits end at `bitPosition`: TruncatedInput when they
// run past the stream, DictionaryUnderflow when it reaches back before the
// history and the earlier bytes; otherwise as much as fits, and
// OutputOverflow when not all of it did. A distance of 0, which only LZS
// can give (`ZeroDistance`), has no source: its bytes are 0.
template <bool ZeroDistance>
inline Status putCopy(uint8_t*& cursor, const uint8_t* historyStart, const Earlier& earlier, const uint8_t* outputEnd,
                      uint64_t bitPosition, uint64_t bitLimit, uint32_t distance, uint32_t length) {
    if (bitPosition > bitLimit) return Status::TruncatedInput;
    const uint64_t behind = static_cast<uint64_t>(cursor - historyStart);
    const bool reachesEarlier = distance > behind;
    if (reachesEarlier && distance > behind + earlier.size) return Status::DictionaryUnderflow;
    const uint64_t room = static_cast<uint64_t>(outputEnd - cursor);
    const bool overflow = length > room;
    if (overflow) length = static_cast<uint32_t>(room);
    if (reachesEarlier)
        copyAcross(cursor, historyStart, earlier.end, distance, length);
    else if constexpr (ZeroDistance)
        copyBackOrZeros(cursor, distance, length);
    else
        copyBack(cursor, distance, length);
    cursor += length;
    return overflow ? Status::OutputOverflow : Status::Ok;
}

// The same with no earlier bytes: the history is all in the output.
template <bool ZeroDistance>
inline Status putCopy(uint8_t*& cursor, const uint8_t* historyStart, const uint8_t* outputEnd, uint64_t bitPosition,
                      uint64_t bitLimit, uint32_t distance, uint32_t length) {
    return putCopy<ZeroDistance>(cursor, historyStart, Earlier{}, outputEnd, bitPosition, bitLimit, distance, length);
}

}  // namespace ploxen::core
