// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The three code tables as index tables: the bits a decoder peeks select an
// entry directly, instead of a walk over the rows. Built at compile time
// from the rows, so both always agree.
//
// An entry packs the row it stands for: bits 0-7 the row's place in its
// table, bits 8-15 the code length (0 when no row matches the peek), bits
// 16-31 the row's value. The length and distance codes (at most 7 and 8
// bits) have one entry per peek. The literal codes run to 13 bits: their
// first level has an entry per 8-bit peek, where codes longer than 8 bits
// leave a link (length kDclIndexLink, value the start of a second-level
// table of 32 entries, selected by peek bits 8-12), which keeps all of it
// within 8 KiB.
// The index forms of the decoder use these; the walks stay as the reference.
#pragma once

#include <array>
#include <cstdint>

#include "common/dcl_tables.h"

namespace ploxen::core {

constexpr uint32_t kDclIndexLink = 0xFE;
constexpr int kDclLiteralFirstBits = 8;

// Literal entries: 256 first-level ones, then the second-level tables (the
// room left over holds zeros).
constexpr std::size_t kDclLiteralIndexSize = 2048;
extern const std::array<uint32_t, kDclLiteralIndexSize> kDclLiteralIndex;
extern const std::array<uint32_t, 1u << kDclLengthPeek> kDclLengthIndex;
extern const std::array<uint32_t, 1u << kDclDistancePeek> kDclDistanceIndex;

constexpr uint32_t dclIndexedRow(uint32_t entry) { return entry & 0xFF; }
constexpr uint32_t dclIndexedLength(uint32_t entry) { return (entry >> 8) & 0xFF; }
constexpr uint32_t dclIndexedValue(uint32_t entry) { return entry >> 16; }

// The entry for a 13-bit literal peek.
inline uint32_t dclIndexLiteral(uint32_t peek) {
    const uint32_t first = kDclLiteralIndex[peek & ((1u << kDclLiteralFirstBits) - 1)];
    if (dclIndexedLength(first) != kDclIndexLink) return first;
    return kDclLiteralIndex[dclIndexedValue(first) + ((peek >> kDclLiteralFirstBits) & 31)];
}

inline uint32_t dclIndexLength(uint32_t peek) { return kDclLengthIndex[peek & ((1u << kDclLengthPeek) - 1)]; }
inline uint32_t dclIndexDistance(uint32_t peek) { return kDclDistanceIndex[peek & ((1u << kDclDistancePeek) - 1)]; }

}  // namespace ploxen::core
