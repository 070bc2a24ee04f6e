// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The three code tables as index tables: the bits a decoder peeks select an
// entry directly, instead of a walk over the rows. Built at compile time
// from the rows, so both always agree.
//
// An entry packs the row it stands for: bits 0-7 the row's place in its
// table, bits 8-15 the code length (0 when no row matches the peek), bits
// 16-31 the row's value. The length and distance codes (at most 7 and 8
// bits) have one such entry per peek. The literal codes run to 13 bits:
// their table has an entry of 16 bits per 13-bit peek (the bits the
// literal takes with its flag, then the value), 16 KiB in all, so that a
// long code costs one load as a short one does; the entries the decoder
// takes from it leave the row out (0), and the few callers that need the row
// find it by the value (each byte value has one literal row).
// The index forms of the decoder use these; the walks stay as the reference.
#pragma once

#include <array>
#include <cstdint>

#include "common/dcl_tables.h"

namespace ploxen::core {

extern const std::array<uint16_t, 1u << kDclLiteralPeek> kDclLiteralIndex;
extern const std::array<uint8_t, 256> kDclLiteralRowOfValue;
extern const std::array<uint32_t, 1u << kDclLengthPeek> kDclLengthIndex;
extern const std::array<uint32_t, 1u << kDclDistancePeek> kDclDistanceIndex;

// A copy's head once more, for the decoder's fast loop, which reads it in
// as few dependent steps as it can: one table per dictionary size 4, 5 and
// 6, one entry per 8-bit peek that starts with an item's flag (0 where the
// flag says literal). An entry holds, one field a byte, each where a shift
// or a mask finds its count without a step to take it out:
//   0-7    where the distance code starts: the flag, the length code and
//          its extra bits together
//   8-15   the bits the copy takes besides its distance code: those, and
//          the low distance bits (2 for a length of 2, k otherwise)
//   16-23  where the extra bits start: the flag and the length code
//   24-31  the length's extra bit count
//   32-39  the low distance bit count
//   48-63  the base length
// So the bits a whole copy takes are the second field plus the code length
// of the distance row, a sum that stays below 64.
constexpr int kDclFastDictionaryFirst = 4;
constexpr int kDclFastDictionaryLast = 6;
extern const std::array<std::array<uint64_t, 256>, kDclFastDictionaryLast - kDclFastDictionaryFirst + 1> kDclCopyHeads;

// The distance codes' index for the fast loop: the code length in bits 0-7,
// where a shift finds its count; bits 16-31 the row's value.
extern const std::array<uint32_t, 1u << kDclDistancePeek> kDclDistanceCodes;

// Short copies whole, for the fast loop: one table per dictionary size 4, 5
// and 6, one 16-bit entry per 13-bit peek of the bits after a copy's flag.
// A peek whose first bits are a length code, its extra bits and a distance
// code, together at most 13 bits, for a length of 16 or less, has the entry
//   bits 0-5    the bits the whole copy takes: the flag, those codes and the
//               low distance bits (2 for a length of 2, k otherwise)
//   bits 6-9    the length less 2
//   bits 10-15  the distance row's value
// and any other peek 0, for the two steps of kDclCopyHeads. Entry p lies 2p
// bytes in, which are the 14 bits that start with the flag, the flag's bit
// cleared: the loop takes its address from its bits with one mask.
constexpr int kDclWholeCopyPeek = 13;
constexpr uint32_t kDclWholeCopyLongest = 16;
extern const std::array<std::array<uint16_t, 1u << kDclWholeCopyPeek>, kDclFastDictionaryLast - kDclFastDictionaryFirst + 1>
    kDclWholeCopies;

constexpr uint32_t dclIndexedRow(uint32_t entry) { return entry & 0xFF; }
constexpr uint32_t dclIndexedLength(uint32_t entry) { return (entry >> 8) & 0xFF; }
constexpr uint32_t dclIndexedValue(uint32_t entry) { return entry >> 16; }

// The entry for a 13-bit literal peek, its row left out.
inline uint32_t dclIndexLiteral(uint32_t peek) {
    const uint32_t entry = kDclLiteralIndex[peek & ((1u << kDclLiteralPeek) - 1)];
    return (entry >> 8) << 16 | ((entry & 0xFF) - 1) << 8;
}

inline uint32_t dclIndexLength(uint32_t peek) { return kDclLengthIndex[peek & ((1u << kDclLengthPeek) - 1)]; }
inline uint32_t dclIndexDistance(uint32_t peek) { return kDclDistanceIndex[peek & ((1u << kDclDistancePeek) - 1)]; }

}  // namespace ploxen::core
