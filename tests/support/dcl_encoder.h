// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// A small implode encoder for round trips and fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/bit_writer.h"

namespace ploxen::test {

// Item-level writer for hand-made streams; the header is written first.
struct DclWriter {
    LsbBitWriter bits;
    bool codedLiterals;
    int dictionaryBits;

    DclWriter(uint8_t literalModeByte, uint8_t dictionaryByte);
    void literal(uint8_t byte);
    // Length 2..518; distance 1..256 for length 2, else 1..(64 << k).
    void copy(uint32_t length, uint32_t distance);
    void end();
    std::vector<uint8_t> finish() const { return bits.bytes; }

private:
    void lengthCode(uint32_t length);
};

// Greedy encoding with the given literal mode and dictionary size (4..6).
std::vector<uint8_t> dclImplode(const std::vector<uint8_t>& data, bool codedLiterals, int dictionaryBits);

}  // namespace ploxen::test
