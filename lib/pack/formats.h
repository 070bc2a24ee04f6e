// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// What each format's items cost in bits and how they are written.
//
// DCL (implode): a literal is 0 and 8 plain bits, or 0 and its code from
// the literal table; a copy is 1, the length code and its extra bits, the
// distance code of (distance - 1) >> low, and the low bits (2 for a copy of
// 2 bytes, else the dictionary size k); the end marker is the length 519.
// LZS: a literal is 0 and 8 bits; a copy is 1 1 and a 7-bit offset (1 to
// 127) or 1 0 and an 11-bit one, then the length code; the end marker is
// 1 1 0000000. The codes are those the decoders read (unpack/).
#pragma once

#include <array>
#include <cstdint>

#include "pack/bit_sink.h"
#include "pack/lanes.h"

namespace ploxen::core::pack {

// The DCL codes by value, from the decoder's tables.
struct DclCodebook {
    struct Code {
        uint32_t bits;   // stream bits, first in bit 0
        uint8_t length;
    };
    std::array<Code, 256> literal;
    std::array<Code, 520> lengthCode;    // by copy length 2..519: the code, without extra bits
    std::array<uint16_t, 520> lengthBase;
    std::array<uint8_t, 520> lengthExtra;
    std::array<Code, 64> distance;
    // Bits of a whole item: a literal, and a copy's flag, length code and
    // extra bits.
    std::array<uint8_t, 256> literalCost;
    // By length, with room after 519 for the three lanes read past it.
    std::array<int32_t, 520 + 3> lengthCost;
};
const DclCodebook& dclCodebook();

struct DclFormat {
    const DclCodebook* book;
    bool coded;
    int dictionaryBits;
    LsbFirstSink sink;

    static constexpr uint32_t kMaxLength = 518;
    uint32_t reach() const { return 64u << dictionaryBits; }
    static constexpr uint32_t kPairReach = 256;

    uint32_t literalCost(uint8_t byte) const { return coded ? book->literalCost[byte] : 9; }
    uint32_t copyCost(uint32_t length, uint32_t distance) const {
        const int low = length == 2 ? 2 : dictionaryBits;
        return book->lengthCost[length] + book->distance[(distance - 1) >> low].length + static_cast<uint32_t>(low);
    }
    // A copy of 3 bytes or more costs its length's bits plus its distance's,
    // which the optimal parse prices once for all the lengths it tries.
    uint32_t lengthCost(uint32_t length) const { return static_cast<uint32_t>(book->lengthCost[length]); }
    // The lengths from `first` to `first` + 3.
    Lanes lengthCosts(uint32_t first) const { return loadLanes(book->lengthCost.data() + first); }
    uint32_t distanceCost(uint32_t distance) const {
        return book->distance[(distance - 1) >> dictionaryBits].length + static_cast<uint32_t>(dictionaryBits);
    }
    void header() {
        sink.put(coded ? 1 : 0, 8);
        sink.put(static_cast<uint32_t>(dictionaryBits), 8);
    }
    void literal(uint8_t byte) {
        if (coded)
            sink.put(book->literal[byte].bits << 1, book->literal[byte].length + 1);
        else
            sink.put(uint32_t{byte} << 1, 9);
    }
    void lengthCode(uint32_t length) {
        sink.put(1 | (book->lengthCode[length].bits << 1), book->lengthCode[length].length + 1);
        sink.put(length - book->lengthBase[length], book->lengthExtra[length]);
    }
    void copy(uint32_t length, uint32_t distance) {
        lengthCode(length);
        const int low = length == 2 ? 2 : dictionaryBits;
        const uint32_t d = distance - 1;
        sink.put(book->distance[d >> low].bits, book->distance[d >> low].length);
        sink.put(d & ((1u << low) - 1), low);
    }
    void end() {
        lengthCode(519);
        sink.finish();
    }
};

struct LzsFormat {
    MsbFirstSink sink;

    // Longer copies are written as several; each costs little per byte.
    static constexpr uint32_t kMaxLength = 65535;
    static constexpr uint32_t reach() { return 2047; }
    static constexpr uint32_t kPairReach = 2047;

    static constexpr uint32_t lengthBits(uint32_t length) {
        return length <= 4 ? 2 : length <= 7 ? 4 : 4 + 4 * ((length - 8) / 15 + 1);
    }
    static uint32_t literalCost(uint8_t) { return 9; }
    static uint32_t copyCost(uint32_t length, uint32_t distance) {
        return distanceCost(distance) + lengthBits(length);
    }
    static uint32_t lengthCost(uint32_t length) { return lengthBits(length); }
    static Lanes lengthCosts(uint32_t first) {
        return Lanes{static_cast<int32_t>(lengthBits(first)), static_cast<int32_t>(lengthBits(first + 1)),
                     static_cast<int32_t>(lengthBits(first + 2)), static_cast<int32_t>(lengthBits(first + 3))};
    }
    static uint32_t distanceCost(uint32_t distance) { return distance <= 127 ? 9 : 13; }
    void header() {}
    void literal(uint8_t byte) { sink.put(byte, 9); }
    void copy(uint32_t length, uint32_t distance) {
        if (distance <= 127)
            sink.put(0x180 | distance, 9);
        else
            sink.put(0x1000 | distance, 13);
        if (length <= 4) {
            sink.put(length - 2, 2);
        } else if (length <= 7) {
            sink.put(0xC | (length - 5), 4);
        } else {
            sink.put(0xF, 4);
            uint32_t rest = length - 8;
            for (; rest >= 15; rest -= 15) sink.put(0xF, 4);
            sink.put(rest, 4);
        }
    }
    void end() {
        sink.put(0x180, 9);
        sink.finish();
    }
};

}  // namespace ploxen::core::pack
