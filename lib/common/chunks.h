// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The hand-over both streaming objects make on every call, the unpacker and
// the packer alike: bytes they hold go out into the caller's output chunk,
// and bytes of the caller's input chunk come in to be held, each as far as
// the other side has room. What they do in between differs by direction.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/codecs.h"

namespace ploxen::core {

// Gives out up to `ready` held bytes into the room left in the caller's
// output; returns how many went.
inline size_t giveOut(const uint8_t* held, size_t ready, uint8_t* output, size_t outputSize, StreamStep& step) {
    const size_t give = std::min(ready, outputSize - step.produced);
    if (give != 0) std::memcpy(output + step.produced, held, give);
    step.produced += give;
    return give;
}

// Takes in up to `room` bytes of what is left of the caller's input; returns
// how many came.
inline size_t takeIn(const uint8_t* input, size_t inputSize, uint8_t* held, size_t room, StreamStep& step) {
    const size_t take = std::min(inputSize - step.consumed, room);
    if (take != 0) std::memcpy(held, input + step.consumed, take);
    step.consumed += take;
    return take;
}

}  // namespace ploxen::core
