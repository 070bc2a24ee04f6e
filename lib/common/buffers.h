// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The check every codec entry point makes of the caller's buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ploxen::core {

// A null pointer is a buffer only with a size of 0.
inline bool buffersUsable(const uint8_t* input, size_t inputSize, const uint8_t* output, size_t outputSize) {
    return (input != nullptr || inputSize == 0) && (output != nullptr || outputSize == 0);
}

}  // namespace ploxen::core
