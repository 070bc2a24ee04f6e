// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Writes seed corpora for the fuzz targets from the test encoders:
//   <dir>/lzs  LZS streams     <dir>/dcl  implode streams
//   <dir>/run  whole archives (map and volume) of both generations
//   <dir>/stream  LZS and implode streams behind a format and cutting byte pair
//   <dir>/pack  data behind a byte pair of packing options
// Usage: make_fuzz_corpus <dir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/sample_data.h"

using namespace ploxen::test;

namespace {

int counter = 0;

void writeSeed(const std::string& dir, const Bytes& bytes) {
    writeFile(dir + "/seed-" + std::to_string(counter++), bytes);
}

// Decoder input: the output size in two bytes, then the stream.
Bytes decoderSeed(const Bytes& packed, size_t outputSize) {
    Bytes seed = {static_cast<uint8_t>(outputSize), static_cast<uint8_t>(outputSize >> 8)};
    seed.insert(seed.end(), packed.begin(), packed.end());
    return seed;
}

// Whole-run input: flags, entry number, map length, map, volume.
Bytes runSeed(uint8_t flags, const ArchiveBuilder& builder) {
    const Bytes map = builder.map();
    Bytes seed = {flags, 1, static_cast<uint8_t>(map.size()), static_cast<uint8_t>(map.size() >> 8)};
    seed.insert(seed.end(), map.begin(), map.end());
    seed.insert(seed.end(), builder.volume.begin(), builder.volume.end());
    return seed;
}

std::vector<Bytes> sources() {
    std::vector<Bytes> all;
    for (size_t size : {size_t{0}, size_t{1}, size_t{40}, size_t{700}, size_t{5000}}) {
        all.push_back(textLikeBytes(size, static_cast<uint32_t>(size)));
        all.push_back(repetitiveBytes(size, static_cast<uint32_t>(size)));
        all.push_back(randomBytes(size / 4, static_cast<uint32_t>(size)));
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <dir>\n");
        return 2;
    }
    const std::string root = argv[1];
    for (const char* sub : {"lzs", "dcl", "run", "stream", "pack"}) std::filesystem::create_directories(root + "/" + sub);

    for (const Bytes& data : sources()) {
        writeSeed(root + "/lzs", decoderSeed(lzsEncode(data), data.size()));
        Bytes lzsStream = {0x10, 0x00};
        const Bytes lzs = lzsEncode(data);
        lzsStream.insert(lzsStream.end(), lzs.begin(), lzs.end());
        writeSeed(root + "/stream", lzsStream);
        Bytes dclStream = {0x21, 0x07};
        const Bytes dcl = dclImplode(data, true, 6);
        dclStream.insert(dclStream.end(), dcl.begin(), dcl.end());
        writeSeed(root + "/stream", dclStream);
        for (const uint8_t options : {0x00, 0x01, 0x03, 0x05, 0x0B}) {
            Bytes packSeed = {options, static_cast<uint8_t>(data.size() % 251)};
            packSeed.insert(packSeed.end(), data.begin(), data.begin() + static_cast<long>(std::min<size_t>(data.size(), 2000)));
            writeSeed(root + "/pack", packSeed);
        }
        for (bool coded : {false, true})
            for (int k : {4, 5, 6}) writeSeed(root + "/dcl", decoderSeed(dclImplode(data, coded, k), data.size()));
    }
    // Streams long enough for the streaming unpacker to write straight into
    // the caller's output, copy across its window's edge and slide its
    // window (which happens every 128 KiB), each cut several ways.
    for (const Bytes& data : {textLikeBytes(40000, 11), repetitiveBytes(300000, 12), textLikeBytes(400000, 13)}) {
        const Bytes lzs = lzsEncode(data);
        const Bytes dcl = dclImplode(data, false, 6);
        const Bytes coded = dclImplode(data, true, 4);
        for (const uint8_t cut : {0x02, 0x7E, 0xC4}) {
            for (const Bytes* stream : {&lzs, &dcl, &coded}) {
                Bytes seed = {static_cast<uint8_t>(stream == &lzs ? cut : cut | 1), static_cast<uint8_t>(cut * 3)};
                seed.insert(seed.end(), stream->begin(), stream->end());
                writeSeed(root + "/stream", seed);
            }
        }
    }

    for (int generation : {1, 32}) {
        ArchiveBuilder b;
        b.mapFormat = generation;
        b.volumeFormat = generation;
        const Bytes text = textLikeBytes(3000, 1);
        b.addStored(generation == 1 ? 0x80 : 0, 1, randomBytes(100, 2));
        b.addSmaller(generation == 1 ? 0x82 : 2, 2, text, generation == 1 ? dclImplode(text, true, 5) : lzsEncode(text));
        b.add(generation == 1 ? 0x83 : 3, 3, 50, 20, randomBytes(50, 3));
        b.directories.back().holeBytes = 3;
        writeSeed(root + "/run", runSeed(0, b));
        writeSeed(root + "/run", runSeed(0x40, b));  // with type headers
        writeSeed(root + "/run", runSeed(0x80, b));  // one entry
    }
    // Generation 32 holding implode streams, read with /p1.
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    const Bytes text = textLikeBytes(2000, 4);
    b.addPacked(2, 7, dclImplode(text, false, 4), 2000);
    writeSeed(root + "/run", runSeed(0x10, b));
    return 0;
}
