// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Writes DCL streams for the stream benchmark (bench/stream_bench.py).
// Usage:
//   make_bench_stream archive <dir>   <dir>/text.imp, a 4 MiB stream of text-like
//                                     data, and an archive (resource.map,
//                                     resource.000) holding the same stream as
//                                     its one entry
//   make_bench_stream repeat <bytes>  to standard output: a stream that
//                                     unpacks to <bytes> (a multiple of 4 MiB)
//                                     of text-like data, for pipes
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pack/bit_sink.h"
#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/matcher.h"
#include "tests/support/sample_data.h"

using namespace ploxen::test;

namespace {

constexpr size_t kBlock = 4u << 20;

// The items of one block, plain literals and 4 KiB of dictionary, with no
// header and no end marker: their bit string and its length. A copy never
// reaches before the block's start, so the block may follow itself.
struct Items {
    Bytes bytes;
    size_t bitCount = 0;
};

Items blockItems(const Bytes& data) {
    DclWriter writer(0, 6);
    greedyParse(
        data, 64u << 6, 518, [](const Match& m) { return m.length > 2 || m.distance <= 256; },
        [&](uint32_t length, uint32_t distance) { writer.copy(length, distance); },
        [&](uint8_t byte) { writer.literal(byte); });
    Items items;
    items.bitCount = (writer.bits.bytes.size() - 1) * 8 + static_cast<size_t>(writer.bits.used) - 16;
    items.bytes.assign(writer.bits.bytes.begin() + 2, writer.bits.bytes.end());
    return items;
}

// Writes bits least significant first, through the packer's own bit
// writer, to a file in blocks.
struct BitOutput {
    std::FILE* file;
    ploxen::core::pack::PackedBytes buffer = emptyBuffer();
    ploxen::core::pack::LsbFirstSink sink{&buffer};

    static ploxen::core::pack::PackedBytes emptyBuffer() {
        ploxen::core::pack::PackedBytes bytes;
        if (!bytes.block.allocate((1u << 20) + 64)) std::exit(1);
        return bytes;
    }
    void put(uint32_t value, int bits) {
        sink.put(value, bits);
        if (buffer.length >= (1u << 20)) flush();
    }
    void flush() {
        if (buffer.length != 0 && std::fwrite(buffer.block.data(), 1, buffer.length, file) != buffer.length)
            std::exit(1);
        buffer.length = 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_bench_stream archive <dir> | repeat <bytes>\n");
        return 2;
    }
    const std::string mode = argv[1];
    const Bytes text = textLikeBytes(kBlock, 1);
    if (mode == "archive") {
        const std::string dir = argv[2];
        const Bytes stream = dclImplode(text, false, 6);
        writeFile(dir + "/text.imp", stream);
        ArchiveBuilder b;
        b.mapFormat = 32;
        b.volumeFormat = 32;
        b.addPacked(2, 1, stream, static_cast<uint32_t>(text.size()));
        writeFile(dir + "/resource.map", b.map());
        writeFile(dir + "/reszeb.000", b.volume);
        return 0;
    }
    const unsigned long long total = std::strtoull(argv[2], nullptr, 10);
    const Items items = blockItems(text);
    BitOutput out{stdout, {}};
    out.put(0, 8);  // plain literals
    out.put(6, 8);  // 4 KiB dictionary
    for (unsigned long long made = 0; made < total; made += kBlock) {
        size_t bits = items.bitCount;
        for (size_t i = 0; bits > 0; ++i) {
            const int n = bits >= 8 ? 8 : static_cast<int>(bits);
            out.put(items.bytes[i] & ((1u << n) - 1), n);
            bits -= static_cast<size_t>(n);
        }
    }
    // The end marker: a copy of length 519 (length row 0x8108, 0000000, then
    // eight extra bits of 1).
    out.put(1, 1);
    out.put(0, 7);
    out.put(0xFF, 8);
    out.put(0, 7);  // pad to a byte
    out.flush();
    return 0;
}
