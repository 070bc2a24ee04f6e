// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The packers on several kinds of data: the size and speed of every level,
// literal mode and dictionary size, beside zlib's levels 1, 6 and 9 and
// beside an exact optimal parse of each format.
//
// The optimal parse is the reference the levels are measured against: a
// dynamic program over the input with the costs of the format's fixed
// codes, where every earlier position within reach is tried and, for each
// length, the nearest distance is taken (with fixed codes a nearer distance
// never costs more). It is exact for copies up to 518 bytes, the longest
// an implode copy can be; an LZS copy longer than that is taken whole.
//
// Usage: pack_bench [bytes per kind] [kinds...]
//   kinds: text executable image packed
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/codecs.h"
#include "tests/support/sample_data.h"
#include "common/dcl_tables.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readFiles(const std::vector<std::string>& paths, size_t size) {
    Bytes bytes;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.size() >= size) break;
    }
    return bytes;
}

// Text: the licence texts every Debian system has. Executables: programs
// and libraries of this machine. Images: an 8-bit picture of flat areas,
// gradients and dithering, as old games drew them. Packed: gzip files.
Bytes dataOf(const std::string& kind, size_t size) {
    Bytes bytes;
    if (kind == "text") {
        bytes = readFiles({"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/GFDL-1.3",
                           "/usr/share/common-licenses/Apache-2.0", "/usr/share/common-licenses/LGPL-3",
                           "/usr/share/common-licenses/GPL-2", "/usr/share/common-licenses/MPL-2.0"},
                          size);
    } else if (kind == "executable") {
        bytes = readFiles({"/usr/bin/cmake", "/usr/bin/bash"}, size);
    } else if (kind == "image") {
        const size_t width = 320;
        for (size_t i = 0; bytes.size() < size; ++i) {
            const size_t x = i % width;
            const size_t y = i / width;
            uint8_t pixel = static_cast<uint8_t>(16 + (y / 8) % 32);           // bands
            if ((x / 40 + y / 25) % 3 == 0) pixel = static_cast<uint8_t>(x / 10);  // gradients
            if ((x * 7 + y * 13) % 97 < 9) pixel = static_cast<uint8_t>(pixel ^ ((x ^ y) & 3));  // dithering
            bytes.push_back(pixel);
        }
    } else {
        std::vector<std::string> gz;
        for (const char* p : {"/usr/share/doc/cmake/changelog.Debian.gz", "/usr/share/doc/bash/changelog.Debian.gz",
                              "/usr/share/doc/gcc-12/changelog.Debian.gz", "/usr/share/doc/git/changelog.gz",
                              "/usr/share/doc/libc6/changelog.Debian.gz"})
            gz.push_back(p);
        bytes = readFiles(gz, size);
    }
    if (bytes.size() < size) {
        // A machine without those files: text-like or random stand-ins.
        const Bytes filler = kind == "text" ? ploxen::test::textLikeBytes(size - bytes.size(), 1)
                                            : ploxen::test::randomBytes(size - bytes.size(), 1);
        bytes.insert(bytes.end(), filler.begin(), filler.end());
    }
    bytes.resize(size);
    return bytes;
}

// ---- The format's costs in bits, from the decoder's code tables ----

struct Costs {
    bool dcl;
    bool coded;
    int k;
    uint32_t reach;
    uint32_t pairReach;
    uint32_t literal[256];
    uint32_t dclLength[520];
    uint32_t dclDistance[64];

    uint32_t copy(uint32_t length, uint32_t distance) const {
        if (!dcl) {
            const uint32_t lengthBits = length <= 4 ? 2 : length <= 7 ? 4 : 4 + 4 * ((length - 8) / 15 + 1);
            return (distance <= 127 ? 9 : 13) + lengthBits;
        }
        const int low = length == 2 ? 2 : k;
        return dclLength[length] + dclDistance[(distance - 1) >> low] + static_cast<uint32_t>(low);
    }
};

Costs costsOf(bool dcl, bool coded, uint32_t dictionary) {
    Costs c{};
    c.dcl = dcl;
    c.coded = coded;
    c.k = dictionary == 1024 ? 4 : dictionary == 2048 ? 5 : 6;
    c.reach = dcl ? 64u << c.k : 2047;
    c.pairReach = dcl ? 256 : 2047;
    for (int b = 0; b < 256; ++b) c.literal[b] = 9;
    if (!dcl) return c;
    for (ploxen::core::DclCodeTable row = ploxen::core::dclLiteralTable(); row->codeLength != ploxen::core::kDclTerminatorLength; ++row)
        if (coded) c.literal[row->value] = 1u + row->codeLength;
    for (ploxen::core::DclCodeTable row = ploxen::core::dclDistanceTable(); row->codeLength != ploxen::core::kDclTerminatorLength; ++row)
        c.dclDistance[row->value] = row->codeLength;
    for (ploxen::core::DclCodeTable row = ploxen::core::dclLengthTable(); row->codeLength != ploxen::core::kDclTerminatorLength; ++row) {
        const uint32_t base = ploxen::core::dclBaseLength(row->value);
        const int extra = ploxen::core::dclExtraBits(row->value);
        for (uint32_t length = base; length < base + (1u << extra) && length < 520; ++length)
            c.dclLength[length] = 1u + row->codeLength + static_cast<uint32_t>(extra);
    }
    return c;
}

// The exact optimal parse's size in bytes, header and end marker included.
size_t optimalSize(const Bytes& data, const Costs& costs) {
    const size_t n = data.size();
    // Earlier positions with the same two bytes, nearest first.
    std::vector<int64_t> sameBefore(n, -1);
    std::vector<int64_t> last(1 << 16, -1);
    for (size_t i = 0; i + 1 < n; ++i) {
        const uint32_t key = data[i] | (uint32_t{data[i + 1]} << 8);
        sameBefore[i] = last[key];
        last[key] = static_cast<int64_t>(i);
    }
    std::vector<uint64_t> price(n + 1, UINT64_MAX);
    price[0] = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t here = price[i];
        price[i + 1] = std::min(price[i + 1], here + costs.literal[data[i]]);
        const uint32_t maxLength = static_cast<uint32_t>(std::min<size_t>(518, n - i));
        if (maxLength < 2) continue;
        uint32_t best = 1;
        bool pairTaken = false;
        for (int64_t j = sameBefore[i]; j >= 0; j = sameBefore[static_cast<size_t>(j)]) {
            const uint32_t distance = static_cast<uint32_t>(i - static_cast<size_t>(j));
            if (distance > std::max(costs.reach, costs.pairReach)) break;
            if (!pairTaken) {
                pairTaken = true;  // the nearest pair: the only 2-byte copy worth having
                if (distance <= costs.pairReach) price[i + 2] = std::min(price[i + 2], here + costs.copy(2, distance));
            }
            if (distance > costs.reach || data[static_cast<size_t>(j) + best] != data[i + best]) continue;
            uint32_t length = 2;
            while (length < maxLength && data[static_cast<size_t>(j) + length] == data[i + length]) ++length;
            if (length <= best || length < 3) continue;
            for (uint32_t l = std::max(3u, best + 1); l <= length; ++l)
                price[i + l] = std::min(price[i + l], here + costs.copy(l, distance));
            best = length;
            if (best == maxLength) {
                // An LZS copy may go on past 518 bytes: taken whole.
                if (!costs.dcl && maxLength == 518) {
                    uint32_t whole = length;
                    while (i + whole < n && data[static_cast<size_t>(j) + whole] == data[i + whole]) ++whole;
                    price[i + whole] = std::min(price[i + whole], here + costs.copy(whole, distance));
                }
                break;
            }
        }
    }
    const uint64_t endBits = costs.dcl ? costs.dclLength[519] : 9;
    return (costs.dcl ? 2 : 0) + static_cast<size_t>((price[n] + endBits + 7) / 8);
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Best of three runs: bytes out and MB/s of input.
template <typename Pack>
std::pair<size_t, double> measure(const Bytes& data, Pack pack) {
    size_t size = 0;
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        size = pack();
        best = std::min(best, seconds(start));
    }
    return {size, static_cast<double>(data.size()) / best / 1e6};
}

}  // namespace

int main(int argc, char** argv) {
    const size_t size = argc > 1 ? std::stoul(argv[1]) : size_t{1} << 20;
    std::vector<std::string> kinds = {"text", "executable", "image", "packed"};
    if (argc > 2) kinds.assign(argv + 2, argv + argc);
    std::printf("%-10s %-16s %5s %8s %7s %9s\n", "data", "format", "level", "ratio", "MB/s", "/optimal");
    for (const std::string& kind : kinds) {
        const Bytes data = dataOf(kind, size);
        for (const int level : {1, 6, 9}) {
            const auto [packed, speed] = measure(data, [&] {
                uLongf length = compressBound(data.size());
                Bytes out(length);
                compress2(out.data(), &length, data.data(), data.size(), level);
                return static_cast<size_t>(length);
            });
            std::printf("%-10s %-16s %5d %8.4f %7.1f %9s\n", kind.c_str(), "zlib", level,
                        static_cast<double>(packed) / static_cast<double>(data.size()), speed, "");
        }
        struct Mode {
            const char* name;
            bool dcl;
            bool coded;
            uint32_t dictionary;
        };
        const Mode modes[] = {{"lzs", false, false, 4096},         {"dcl plain 1024", true, false, 1024},
                              {"dcl plain 2048", true, false, 2048}, {"dcl plain 4096", true, false, 4096},
                              {"dcl coded 1024", true, true, 1024},  {"dcl coded 2048", true, true, 2048},
                              {"dcl coded 4096", true, true, 4096}};
        for (const Mode& mode : modes) {
            const size_t optimal = optimalSize(data, costsOf(mode.dcl, mode.coded, mode.dictionary));
            std::printf("%-10s %-16s %5s %8.4f %7s %9s\n", kind.c_str(), mode.name, "opt",
                        static_cast<double>(optimal) / static_cast<double>(data.size()), "", "1.0000");
            for (int level = ploxen::core::kMinLevel; level <= ploxen::core::kMaxLevel; ++level) {
                ploxen::core::PackOptions options;
                options.level = level;
                options.codedLiterals = mode.coded;
                options.dictionarySize = mode.dictionary;
                Bytes out(ploxen::core::dclImplodeBound(data.size(), options) + ploxen::core::lzsPackBound(data.size()));
                const auto [packed, speed] = measure(data, [&] {
                    const ploxen::core::PackResult r =
                        mode.dcl ? ploxen::core::dclImplode(data.data(), data.size(), out.data(), out.size(), options)
                                 : ploxen::core::lzsPack(data.data(), data.size(), out.data(), out.size(), options);
                    return r.produced;
                });
                std::printf("%-10s %-16s %5d %8.4f %7.1f %9.4f\n", kind.c_str(), mode.name, level,
                            static_cast<double>(packed) / static_cast<double>(data.size()), speed,
                            static_cast<double>(packed) / static_cast<double>(optimal));
            }
        }
        std::fflush(stdout);
    }
    return 0;
}
