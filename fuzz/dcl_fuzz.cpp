// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <cstdlib>

#include "fuzz/decoder_input.h"
#include "unpack/dcl.h"

// Every table walk the processor has decodes the stream to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto decodeWith = [data, size](ploxen::core::DclWalk walk) {
        return ploxen::core::fuzz::decodeInput(
            [walk](const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
                return ploxen::core::dclExplodeWith(walk, in, inSize, out, outSize);
            },
            data, size);
    };
    const auto reference = decodeWith(ploxen::core::DclWalk::OneByOne);
    for (const ploxen::core::DclWalk walk : ploxen::core::kDclWalks) {
        if (walk == ploxen::core::DclWalk::OneByOne || !ploxen::core::dclWalkAvailable(walk)) continue;
        if (decodeWith(walk) != reference) std::abort();
    }
    return 0;
}
