// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The three fixed prefix codes of the implode format: literals, copy lengths
// and the high part of copy distances.
//
// Each table is derived from the code lengths of its values alone. Values are
// ordered by code length, then by value; the first gets the all-zero code and
// each next one the previous code plus one, shifted left by the growth in
// length (a canonical code). In the stream every bit of that code is
// inverted and it is sent most significant bit first; a row stores those
// stream bits with the first one in bit 0, so a row matches when the low
// bits of a least-significant-first peek equal its code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ploxen::core {

constexpr uint8_t kDclTerminatorLength = 0xFF;

struct DclCodeEntry {
    uint32_t code;       // stream bits, first bit in bit 0
    uint8_t codeLength;  // 2..13; kDclTerminatorLength ends a table
    uint16_t value;
};

// A table is its rows in ascending code length, then value, ended by the
// terminator row {0, 0xFF, 0}. Seven more terminator rows follow it in
// memory, so that a walk may load eight rows at a time without reading past
// the array; they are not part of the table.
using DclCodeTable = const DclCodeEntry*;
constexpr int kDclTablePadding = 7;

// Peek widths: the longest code of each table.
constexpr int kDclLiteralPeek = 13;
constexpr int kDclLengthPeek = 7;
constexpr int kDclDistancePeek = 8;

// The vector walks load eight rows (64 bytes) at a time from the start of a
// table: each starts on a cache line, so that no load spans two, wherever
// the linker happens to place it.
constexpr size_t kDclTableAlignment = 64;
alignas(kDclTableAlignment) extern const std::array<DclCodeEntry, 256 + 1 + kDclTablePadding> kDclLiteralRows;
alignas(kDclTableAlignment) extern const std::array<DclCodeEntry, 16 + 1 + kDclTablePadding> kDclLengthRows;
alignas(kDclTableAlignment) extern const std::array<DclCodeEntry, 64 + 1 + kDclTablePadding> kDclDistanceRows;

inline DclCodeTable dclLiteralTable() { return kDclLiteralRows.data(); }
inline DclCodeTable dclLengthTable() { return kDclLengthRows.data(); }
inline DclCodeTable dclDistanceTable() { return kDclDistanceRows.data(); }

// A length-table value: base length in bits 0..11, extra bit count in 12..15.
constexpr uint32_t dclBaseLength(uint32_t value) { return value & 0x0FFF; }
constexpr int dclExtraBits(uint32_t value) { return static_cast<int>(value >> 12); }

}  // namespace ploxen::core
