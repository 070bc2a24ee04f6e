// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The packers on several kinds of data: the size and speed of every level,
// literal mode and dictionary size, beside zlib's levels 1, 6 and 9 and
// beside an exact optimal parse of each format (tests/support/optimal_parse.h).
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
#include "tests/support/optimal_parse.h"
#include "tests/support/sample_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Prints a table of packed size and speed for several kinds of sample data, so that the levels can
// be compared with zlib and with the best size each format allows. For each kind, main gets one
// buffer from dataOf and hands the same bytes to every packer. Each packer runs inside a lambda
// that returns its output size, and measure times that lambda. The optimal size of a mode is
// worked out before its levels run, because their last column divides by it.
Bytes readFiles(const std::vector<std::string>& paths, size_t size) {
    Bytes bytes;
    for (const std::string& path : paths) {
        // A path that cannot be opened yields no bytes and is passed over silently; dataOf makes
        // up the shortfall.
        std::ifstream in(path, std::ios::binary);
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Files are read whole, so the result may be longer than asked; dataOf cuts it.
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
        // Pixels go row by row: i = 1000 is x = 40, y = 3, which gets the band value 16.
        for (size_t i = 0; bytes.size() < size; ++i) {
            const size_t x = i % width;
            const size_t y = i / width;
            // Bands are 8 rows high with values 16 to 47, repeating every 256 rows.
            uint8_t pixel = static_cast<uint8_t>(16 + (y / 8) % 32);           // bands
            // One in three of the 40 by 25 tiles, along diagonals, holds a left-to-right ramp
            // instead, with values 0 to 31.
            if ((x / 40 + y / 25) % 3 == 0) pixel = static_cast<uint8_t>(x / 10);  // gradients
            // Changes the two low bits at most, so a dithered pixel stays close to its
            // surroundings.
            if ((x * 7 + y * 13) % 97 < 9) pixel = static_cast<uint8_t>(pixel ^ ((x ^ y) & 3));  // dithering
            bytes.push_back(pixel);
        }
    } else {
        // Any name not matched above also lands here, and its rows carry that name.
        std::vector<std::string> gz;
        for (const char* p : {"/usr/share/doc/cmake/changelog.Debian.gz", "/usr/share/doc/bash/changelog.Debian.gz",
                              "/usr/share/doc/gcc-12/changelog.Debian.gz", "/usr/share/doc/git/changelog.gz",
                              "/usr/share/doc/libc6/changelog.Debian.gz"})
            gz.push_back(p);
        bytes = readFiles(gz, size);
    }
    // The test keeps the subtraction below from wrapping. An image always has its full size by
    // now.
    if (bytes.size() < size) {
        // A machine without those files: text-like or random stand-ins.
        const Bytes filler = kind == "text" ? ploxen::test::textLikeBytes(size - bytes.size(), 1)
                                            : ploxen::test::randomBytes(size - bytes.size(), 1);
        bytes.insert(bytes.end(), filler.begin(), filler.end());
    }
    // Every kind ends at exactly the requested size, which keeps the rows comparable.
    bytes.resize(size);
    return bytes;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Best of three runs: bytes out and MB/s of input.
template <typename Pack>
std::pair<size_t, double> measure(const Bytes& data, Pack pack) {
    size_t size = 0;
    // Larger than any real run time, so the first run always replaces it.
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        size = pack();
        best = std::min(best, seconds(start));
    }
    // A megabyte is 10^6 bytes here: 1048576 bytes in 0.01 s give 104.9 MB/s.
    return {size, static_cast<double>(data.size()) / best / 1e6};
}

}  // namespace

int main(int argc, char** argv) {
    const size_t size = argc > 1 ? std::stoul(argv[1]) : size_t{1} << 20;
    std::vector<std::string> kinds = {"text", "executable", "image", "packed"};
    // Kinds start at the second argument, so naming them requires giving a size first.
    if (argc > 2) kinds.assign(argv + 2, argv + argc);
    std::printf("%-10s %-16s %5s %8s %7s %9s\n", "data", "format", "level", "ratio", "MB/s", "/optimal");
    for (const std::string& kind : kinds) {
        const Bytes data = dataOf(kind, size);
        for (const int level : {1, 6, 9}) {
            const auto [packed, speed] = measure(data, [&] {
                // Holds the buffer's capacity going in and the packed size coming out.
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
            // Computed once per mode and outside the timing, since it does not depend on the
            // level.
            const size_t optimal =
                ploxen::test::optimalSize(data, ploxen::test::formatCosts(mode.dcl, mode.coded, mode.dictionary));
            std::printf("%-10s %-16s %5s %8.4f %7s %9s\n", kind.c_str(), mode.name, "opt",
                        static_cast<double>(optimal) / static_cast<double>(data.size()), "", "1.0000");
            for (int level = ploxen::core::kMinLevel; level <= ploxen::core::kMaxLevel; ++level) {
                ploxen::core::PackOptions options;
                options.level = level;
                options.codedLiterals = mode.coded;
                options.dictionarySize = mode.dictionary;
                // The sum of both bounds is enough for either packer, so one buffer serves both
                // branches.
                Bytes out(ploxen::core::dclImplodeBound(data.size(), options) + ploxen::core::lzsPackBound(data.size()));
                const auto [packed, speed] = measure(data, [&] {
                    const ploxen::core::PackResult r =
                        mode.dcl ? ploxen::core::dclImplode(data.data(), data.size(), out.data(), out.size(), options)
                                 : ploxen::core::lzsPack(data.data(), data.size(), out.data(), out.size(), options);
                    return r.produced;
                });
                // The last column is the distance from the optimum: 525000 bytes against 500000
                // prints 1.0500.
                std::printf("%-10s %-16s %5d %8.4f %7.1f %9.4f\n", kind.c_str(), mode.name, level,
                            static_cast<double>(packed) / static_cast<double>(data.size()), speed,
                            static_cast<double>(packed) / static_cast<double>(optimal));
            }
        }
        // Shows each kind's rows as soon as they are done, even when the output is redirected to a
        // file.
        std::fflush(stdout);
    }
    return 0;
}
