// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// A small LZS encoder for round trips and fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/bit_writer.h"

namespace ploxen::test {

// Token-level writer for hand-made streams.
struct LzsWriter {
    MsbBitWriter bits;

    void literal(uint8_t byte);
    // Short form for offsets 1..127 unless forceLong; long form otherwise.
    void copy(uint32_t offset, uint32_t length, bool forceLong = false);
    void length(uint32_t length);
    void end();
};

// Greedy encoding with offsets up to 2047 and lengths up to maxLength.
std::vector<uint8_t> lzsEncode(const std::vector<uint8_t>& data, uint32_t maxLength = 1u << 20);

}  // namespace ploxen::test
