// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Input layout of the decoder fuzz targets: two bytes give the output size
// (little-endian, so up to 65535 bytes), the rest is the packed stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ploxen::core::fuzz {

// Runs a decoder on heap copies of exactly the stream's and the output's
// size, so that AddressSanitizer reports any access outside either, and
// returns the bytes it produced. The output's other bytes must read as they
// were before the call.
template <typename Decoder>
std::vector<uint8_t> decodeInput(Decoder decoder, const uint8_t* data, size_t size) {
    if (size < 2) return {};
    const uint32_t outputSize = static_cast<uint32_t>(data[0] | (data[1] << 8));
    std::vector<uint8_t> packed(data + 2, data + size);
    packed.shrink_to_fit();
    constexpr uint8_t kFill = 0xA5;
    std::vector<uint8_t> output(outputSize, kFill);
    const size_t produced = decoder(packed.data(), packed.size(), output.data(), output.size()).produced;
    if (produced > outputSize) std::abort();
    for (size_t i = produced; i < outputSize; ++i)
        if (output[i] != kFill) std::abort();
    output.resize(produced);
    return output;
}

}  // namespace ploxen::core::fuzz
