#include <cstdlib>

#include "fuzz/decoder_input.h"
#include "unpack/dcl.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return ploxen::fuzz::silenceStandardOutput(); }

// Every table walk the processor has decodes the stream to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto reference = ploxen::fuzz::decodeInput(
        [](const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize) {
            return ploxen::dclExplodeWith(ploxen::DclWalk::OneByOne, in, inSize, out, outSize);
        },
        data, size);
    for (const ploxen::DclWalk walk : ploxen::kDclWalks) {
        if (walk == ploxen::DclWalk::OneByOne || !ploxen::dclWalkAvailable(walk)) continue;
        const auto decoded = ploxen::fuzz::decodeInput(
            [walk](const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize) {
                return ploxen::dclExplodeWith(walk, in, inSize, out, outSize);
            },
            data, size);
        if (decoded != reference) std::abort();
    }
    return 0;
}
