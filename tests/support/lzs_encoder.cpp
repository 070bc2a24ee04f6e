// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "tests/support/lzs_encoder.h"

#include "tests/support/matcher.h"

namespace ploxen::test {

// Turns bytes into an LZS bit stream: greedyParse splits the data into literals and copies,
// LzsWriter packs each one into bits, and end() must come last. A leading 0 bit marks a literal, a
// leading 1 a copy.
void LzsWriter::literal(uint8_t byte) {
    bits.put(0, 1);
    bits.put(byte, 8);
}

void LzsWriter::copy(uint32_t offset, uint32_t count, bool forceLong) {
    if (!forceLong && offset >= 1 && offset <= 127) {
        bits.put(3, 2);
        bits.put(offset, 7);
    } else {
        bits.put(2, 2);
        bits.put(offset, 11);
    }
    length(count);
}

void LzsWriter::length(uint32_t count) {
    if (count <= 4) {
        bits.put(count - 2, 2);
    } else if (count <= 7) {
        bits.put(3, 2);
        bits.put(count - 5, 2);
    } else {
        // Length 30 leaves rest 22, written as 15, 15, 7. Length 23 gives 15, 15, 0: the closing
        // nibble must stay below 15.
        bits.put(15, 4);
        uint32_t rest = count - 8;
        for (; rest >= 15; rest -= 15) bits.put(15, 4);
        bits.put(rest, 4);
    }
}

// The bits 110000000 are a short-form copy with offset 0, which copy() doesn't write.
void LzsWriter::end() { bits.put(0x180, 9); }

std::vector<uint8_t> lzsEncode(const std::vector<uint8_t>& data, uint32_t maxLength) {
    LzsWriter writer;
    greedyParse(
        data, 2047, maxLength, [](const Match&) { return true; },
        [&](uint32_t length, uint32_t distance) { writer.copy(distance, length); },
        [&](uint8_t byte) { writer.literal(byte); });
    writer.end();
    return writer.bits.bytes;
}

}  // namespace ploxen::test
