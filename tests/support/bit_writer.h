// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Bit writers for the test encoders: LZS packs bits most significant first,
// the implode format least significant first.
#pragma once

#include <cstdint>
#include <vector>

namespace ploxen::test {

struct MsbBitWriter {
    std::vector<uint8_t> bytes;
    int used = 8;  // bits used in the last byte

    void put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> used);
            ++used;
        }
    }
};

struct LsbBitWriter {
    std::vector<uint8_t> bytes;
    int used = 8;

    void put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(1 << used);
            ++used;
        }
    }
};

}  // namespace ploxen::test
