// The streaming decoders against the whole-buffer ones on any input and any
// way of cutting it.
//
// Input: byte 0 picks the format (bit 0: DCL) and, with byte 1, seeds the
// sizes of the input pieces and of the output room; the rest is the stream.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/codecs.h"

namespace {

// The most output compared: a longer stream is compared up to this much.
constexpr size_t kOutputCap = 1 << 20;

struct Outcome {
    std::vector<uint8_t> output;
    ploxen::core::Status status = ploxen::core::Status::Ok;
    uint64_t consumed = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool dcl = (data[0] & 1) != 0;
    uint32_t seed = data[0] * 256u + data[1] + 1;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    const uint32_t inputRange = 1 + (data[0] >> 1);  // pieces of 1 to 128 bytes
    const std::vector<uint8_t> packed(data + 2, data + size);

    Outcome whole;
    whole.output.resize(kOutputCap);
    if (dcl) {
        const ploxen::core::DclResult r = ploxen::core::dclExplode(packed.data(), packed.size(), whole.output.data(), kOutputCap);
        whole.status = r.status;
        whole.consumed = r.consumed;
        whole.output.resize(r.produced);
    } else {
        const ploxen::core::DecodeResult r = ploxen::core::lzsUnpack(packed.data(), packed.size(), whole.output.data(), kOutputCap);
        whole.status = r.status;
        whole.consumed = r.consumed;
        whole.output.resize(r.produced);
    }
    const bool dictionaryTaken = !dcl || (packed.size() >= 2 && packed[1] >= 4 && packed[1] <= 6);
    const bool overflowed = whole.status == ploxen::core::Status::OutputOverflow;

    ploxen::core::UnpackerHandle unpacker;
    if (ploxen::core::createUnpacker(dcl ? ploxen::core::Codec::Dcl : ploxen::core::Codec::Lzs, unpacker) !=
        ploxen::core::Status::Ok)
        std::abort();
    Outcome streamed;
    std::vector<uint8_t> room(4096);
    size_t fed = 0;
    size_t taken = 0;
    for (;;) {
        if (taken == fed) fed += std::min<size_t>(1 + next(inputRange), packed.size() - fed);
        const size_t roomSize = next(8) == 0 ? 0 : 1 + next(static_cast<uint32_t>(room.size()));
        const ploxen::core::StreamStep step = ploxen::core::unpackStream(*unpacker, packed.data() + taken, fed - taken,
                                                             room.data(), roomSize, fed == packed.size());
        if (step.consumed > fed - taken || step.produced > roomSize) std::abort();
        taken += step.consumed;
        streamed.output.insert(streamed.output.end(), room.begin(), room.begin() + static_cast<long>(step.produced));
        if (step.finished) {
            streamed.status = step.status;
            streamed.consumed = ploxen::core::unpackerTotals(*unpacker).consumed;
            break;
        }
        if (streamed.output.size() > kOutputCap) break;
        if (step.consumed == 0 && step.produced == 0 && taken != fed && roomSize != 0) std::abort();  // stuck
    }

    if (!dictionaryTaken) {
        // A DCL header the streaming decoder does not take ends it at once.
        if (!streamed.output.empty()) std::abort();
        return 0;
    }
    if (overflowed) {
        // More than the cap: the same bytes as far as both go.
        const size_t common = std::min(streamed.output.size(), whole.output.size());
        if (!std::equal(streamed.output.begin(), streamed.output.begin() + static_cast<long>(common),
                        whole.output.begin()))
            std::abort();
        return 0;
    }
    if (streamed.output != whole.output || streamed.status != whole.status || streamed.consumed != whole.consumed)
        std::abort();
    return 0;
}
