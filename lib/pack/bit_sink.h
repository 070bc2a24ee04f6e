// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Bit writers for the packers, appending whole bytes to a fixed block. DCL
// streams are written least significant bit first, LZS streams most
// significant bit first; each keeps its partial byte between calls.
#pragma once

#include <cstdint>
#include <cstddef>

#include "common/block.h"

namespace ploxen::core::pack {

// Packed bytes waiting to be given out. The packer sizes the block so that
// a segment always fits behind what waits; a byte past its end would be a
// fault of that sizing, and is counted instead of written.
struct PackedBytes {
    Block<uint8_t> block;
    size_t length = 0;
    size_t lost = 0;

    void push(uint8_t byte) {
        if (length < block.size())
            block[length++] = byte;
        else
            ++lost;
    }
};

struct LsbFirstSink {
    PackedBytes* out = nullptr;
    uint64_t bits = 0;  // pending bits, the next one in bit 0
    int count = 0;

    void put(uint32_t value, int n) {  // n <= 32
        bits |= uint64_t{value} << count;
        count += n;
        while (count >= 8) {
            out->push(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    // Pads the last byte with 0 bits.
    void finish() {
        if (count > 0) out->push(static_cast<uint8_t>(bits));
        bits = 0;
        count = 0;
    }
};

struct MsbFirstSink {
    PackedBytes* out = nullptr;
    uint64_t bits = 0;  // pending bits, right-aligned, the first one highest
    int count = 0;

    void put(uint32_t value, int n) {  // n <= 32
        bits = (bits << n) | (value & ((uint64_t{1} << n) - 1));
        count += n;
        while (count >= 8) {
            out->push(static_cast<uint8_t>(bits >> (count - 8)));
            count -= 8;
        }
        bits &= (uint64_t{1} << count) - 1;
    }
    void finish() {
        if (count > 0) out->push(static_cast<uint8_t>(bits << (8 - count)));
        bits = 0;
        count = 0;
    }
};

}  // namespace ploxen::core::pack
