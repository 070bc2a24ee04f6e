// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Writes a large archive for the whole-run benchmark.
// Usage: make_bench_archive <dir> <gen1|gen1-small|gen32-lzs|gen32-dcl> <packed|stored>
//   gen1       generation 1: stored and DCL entries (volume below 32 MiB, the
//              reach of its 24-bit offsets), about 100 MiB unpacked
//   gen1-small generation 1: 3000 small stored and DCL entries, a volume of
//              about 2 MiB (for reading with the wrong volume format)
//   gen32-lzs  generation 32: stored and LZS entries, about 300 MiB unpacked
//   gen32-dcl  generation 32: stored and DCL entries (read with /p1)
// "stored" writes the same entries unpacked: the I/O floor of the same run.
// Prints the number of entries and the largest entry's packed + unpacked size.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/sample_data.h"

using namespace ploxen::test;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_bench_archive <dir> <gen1|gen1-small|gen32-lzs|gen32-dcl> <packed|stored>\n");
        return 2;
    }
    const std::string dir = argv[1], kind = argv[2];
    const bool stored = std::string(argv[3]) == "stored";
    const bool small = kind == "gen1-small";
    const bool gen1 = kind == "gen1" || small;
    const bool lzs = kind == "gen32-lzs";

    // A pool of contents, packed once and reused: text, data tables, repetitive
    // images and incompressible sound, in sizes that each generation allows.
    const size_t poolSize = 48;
    std::vector<Bytes> contents, packed;
    for (size_t i = 0; i < poolSize; ++i) {
        const size_t size = small  ? 200 + (i * 7919) % 1200
                            : gen1 ? 4000 + (i * 7919) % 60000
                                   : 20000 + (i * 104729) % 180000;
        const uint32_t seed = static_cast<uint32_t>(i);
        Bytes data = i % 8 == 0   ? randomBytes(size, seed)
                     : i % 4 == 1 ? repetitiveBytes(size, seed)
                                  : textLikeBytes(size, seed);
        packed.push_back(lzs ? lzsEncode(data) : dclImplode(data, i % 3 == 0, 4 + static_cast<int>(i % 3)));
        contents.push_back(std::move(data));
    }

    ArchiveBuilder b;
    b.mapFormat = gen1 ? 1 : 32;
    b.volumeFormat = b.mapFormat;
    const size_t entries = gen1 && !small ? 4000 : 3000;
    const size_t volumeLimit = gen1 ? (size_t{32} << 20) - (size_t{1} << 20) : SIZE_MAX;
    size_t largest = 0, count = 0, unpackedTotal = 0;
    for (size_t n = 0; n < entries; ++n) {
        const size_t k = (n * 31) % poolSize;
        const uint8_t type = static_cast<uint8_t>((gen1 ? 0x80 : 0) + n % 16);
        const uint16_t id = static_cast<uint16_t>(n);
        const bool pack = !stored && packed[k].size() < contents[k].size();
        const size_t volumeBytes = (pack ? packed[k] : contents[k]).size() + 16;
        if (b.volume.size() + volumeBytes > volumeLimit) break;
        if (pack)
            b.addPacked(type, id, packed[k], static_cast<uint32_t>(contents[k].size()));
        else
            b.addStored(type, id, contents[k]);
        largest = std::max(largest, (pack ? packed[k].size() : contents[k].size()) + contents[k].size());
        unpackedTotal += contents[k].size();
        ++count;
    }
    const std::string volumeName = gen1 ? "/resource.000" : "/reszeb.000";
    writeFile(dir + "/resource.map", b.map());
    writeFile(dir + volumeName, b.volume);
    std::printf("%zu %zu %zu %zu\n", count, largest, unpackedTotal, b.volume.size());
    return 0;
}
