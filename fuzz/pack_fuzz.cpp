// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The packers on any input with any options: the stream stays within the
// bound, unpacks to the input, and packing it in pieces gives the same
// bytes.
//
// Input: byte 0 picks the format (bit 0: DCL), coded literals (bit 1) and
// the dictionary size (bits 2-3); byte 1 the level and the pieces' sizes;
// the rest is the data.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 2) return 0;
    const bool dcl = (bytes[0] & 1) != 0;
    ploxen::core::PackOptions options;
    options.codedLiterals = (bytes[0] & 2) != 0;
    options.dictionarySize = 1024u << std::min((bytes[0] >> 2) & 3, 2);
    options.level = 1 + bytes[1] % 9;
    const uint8_t* data = bytes + 2;
    const size_t length = size - 2;

    const size_t bound = dcl ? ploxen::core::dclImplodeBound(length, options) : ploxen::core::lzsPackBound(length);
    std::vector<uint8_t> packed(bound);
    const ploxen::core::PackResult r = dcl ? ploxen::core::dclImplode(data, length, packed.data(), packed.size(), options)
                                     : ploxen::core::lzsPack(data, length, packed.data(), packed.size(), options);
    if (r.status != ploxen::core::Status::Ok || r.produced > bound) std::abort();
    packed.resize(r.produced);

    std::vector<uint8_t> back(length + 1);
    const size_t produced = dcl ? ploxen::core::dclExplode(packed.data(), packed.size(), back.data(), back.size()).produced
                                : ploxen::core::lzsUnpack(packed.data(), packed.size(), back.data(), back.size()).produced;
    if (produced != length || !std::equal(data, data + length, back.begin())) std::abort();

    ploxen::core::PackerHandle packer;
    if (ploxen::core::createPacker(dcl ? ploxen::core::Codec::Dcl : ploxen::core::Codec::Lzs, options, packer) !=
        ploxen::core::Status::Ok)
        std::abort();
    std::vector<uint8_t> streamed;
    uint8_t room[97];
    const size_t piece = 1 + bytes[1] / 9;
    size_t taken = 0;
    for (int calls = 0; calls < 10'000'000; ++calls) {
        const size_t give = std::min(piece, length - taken);
        const ploxen::core::StreamStep step =
            ploxen::core::packStream(*packer, data + taken, give, room, 1 + (calls * 31) % sizeof room, taken + give == length);
        taken += step.consumed;
        streamed.insert(streamed.end(), room, room + step.produced);
        if (step.finished) break;
    }
    if (streamed != packed) std::abort();
    return 0;
}
