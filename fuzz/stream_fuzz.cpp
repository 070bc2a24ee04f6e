// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The streaming decoders against the whole-buffer ones on any input and any
// way of cutting it.
//
// Input: byte 0 picks the format (bit 0: DCL) and, with byte 1, seeds the
// sizes of the input pieces and of the output room; the rest is the stream.
//
// The room given to each call is drawn around the sizes where the unpacker
// changes its way (straight into the caller's output, or through its
// window), up to 1 MiB, and is followed by canary bytes: nothing past what
// a call says it produced may change, in the room (checked near both of its
// ends, where a stray write would land) or after it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/codecs.h"

namespace {

using namespace ploxen::core;

// The most output compared: a longer stream is compared up to this much.
constexpr size_t kOutputCap = 1 << 20;
constexpr size_t kCanary = 64;
constexpr uint8_t kFill = 0xA5;

struct Outcome {
    std::vector<uint8_t> output;
    Status status = Status::Ok;
    uint64_t consumed = 0;
};

struct Draw {
    uint32_t seed;
    uint32_t operator()(uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    }
    // The room for one call: none, a little, just around a threshold the
    // unpacker decides by, or anything up to the cap.
    size_t room() {
        const size_t direct = kDirectOutputAtLeast;
        const size_t dclDirect = kDclHistory + kDirectOutputAtLeast;
        const size_t near = (*this)(9);  // -4 .. +4 around a threshold
        switch ((*this)(8)) {
        case 0: return 0;
        case 1:
        case 2: return 1 + (*this)(4096);
        case 3: return direct + near - 4;
        case 4: return dclDirect + near - 4;
        case 5: return direct + (*this)(static_cast<uint32_t>(kDclHistory + 1024));
        case 6: return 1 + (*this)(static_cast<uint32_t>(4 * dclDirect));
        default: return 1 + (((*this)(1u << 16) << 4) | (*this)(16)) % kOutputCap;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool dcl = (data[0] & 1) != 0;
    Draw next{data[0] * 256u + data[1] + 1};
    const uint32_t inputRange = 1 + (data[0] >> 1);  // small pieces: 0 to 128 bytes
    const std::vector<uint8_t> packed(data + 2, data + size);

    Outcome whole;
    whole.output.resize(kOutputCap);
    if (dcl) {
        const DclResult r = dclExplode(packed.data(), packed.size(), whole.output.data(), kOutputCap);
        whole.status = r.status;
        whole.consumed = r.consumed;
        whole.output.resize(r.produced);
    } else {
        const DecodeResult r = lzsUnpack(packed.data(), packed.size(), whole.output.data(), kOutputCap);
        whole.status = r.status;
        whole.consumed = r.consumed;
        whole.output.resize(r.produced);
    }
    const bool dictionaryTaken = !dcl || (packed.size() >= 2 && packed[1] >= 4 && packed[1] <= 6);
    const bool overflowed = whole.status == Status::OutputOverflow;

    UnpackerHandle unpacker;
    if (createUnpacker(dcl ? Codec::Dcl : Codec::Lzs, unpacker) != Status::Ok) std::abort();
    Outcome streamed;
    // One buffer for every call, filled once: after a call only the bytes
    // it produced are filled again.
    std::vector<uint8_t> room(kOutputCap + kCanary, kFill);
    const auto untouched = [&room](size_t from, size_t to) {
        return std::all_of(room.begin() + static_cast<long>(from), room.begin() + static_cast<long>(to),
                           [](uint8_t b) { return b == kFill; });
    };
    size_t fed = 0;
    size_t taken = 0;
    for (size_t calls = 0;; ++calls) {
        // Input in pieces, an empty one now and then, now and then a large
        // one; after many calls the rest at once, so that every run ends.
        if (taken == fed) {
            const size_t piece = next(4) == 0 ? next(64 * 1024) : next(inputRange + 1);
            fed += calls > 4096 ? packed.size() - fed : std::min<size_t>(piece, packed.size() - fed);
        }
        const size_t roomSize = next.room();
        const StreamStep step =
            unpackStream(*unpacker, packed.data() + taken, fed - taken, room.data(), roomSize, fed == packed.size());
        if (step.consumed > fed - taken || step.produced > roomSize) std::abort();
        // Nothing written past what it produced: the 64 KiB after it, the
        // last 4 KiB of the room and the canary bytes after the room.
        const size_t end = roomSize + kCanary;
        const size_t tail = std::max(step.produced, end - std::min(end, kCanary + 4096));
        if (!untouched(step.produced, std::min(end, step.produced + 64 * 1024)) || !untouched(tail, end))
            std::abort();
        taken += step.consumed;
        streamed.output.insert(streamed.output.end(), room.begin(), room.begin() + static_cast<long>(step.produced));
        std::fill(room.begin(), room.begin() + static_cast<long>(step.produced), kFill);
        if (step.finished) {
            streamed.status = step.status;
            streamed.consumed = unpackerTotals(*unpacker).consumed;
            break;
        }
        if (streamed.output.size() > kOutputCap) break;
        if (step.consumed == 0 && step.produced == 0 && taken != fed && roomSize != 0) std::abort();  // stuck
        if (calls > 1 << 20) std::abort();  // no end in sight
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
