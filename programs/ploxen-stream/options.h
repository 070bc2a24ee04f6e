// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The command line of ploxen-stream:
//   ploxen-stream COMMAND [options] [INPUT]
// COMMAND is explode or lzs-unpack, implode or lzs-pack.
// in the manner of gzip and xz: -o/--output, -f/--force, -v/--verbose,
// -h/--help, -V/--version, and --offset N with --drop-prefix for a stream
// that starts after a plain header, or --dbc for a DBF file whose records
// are imploded.
#pragma once

#include <cstdint>
#include <string>

#include "ploxen/ploxen.hpp"

namespace ploxen::stream {

enum class Command { Explode, LzsUnpack, Implode, LzsPack };

// Whether the command packs (implode, lzs-pack) or unpacks.
inline bool packs(Command command) { return command == Command::Implode || command == Command::LzsPack; }

struct Options {
    Command command = Command::Explode;
    std::string input = "-";   // "-" is standard input
    std::string output;        // empty: standard output
    bool force = false;
    bool verbose = false;
    uint64_t offset = 0;       // where the packed stream starts in the input
    bool dropPrefix = false;   // leave the bytes before it out of the output
    bool dbc = false;          // explode: a DBF file whose records are imploded behind its header
    bool help = false;
    bool version = false;
    // Packing: -1 to -9, and for implode --ascii (coded literals) and --dict.
    int level = kDefaultLevel;
    bool ascii = false;
    uint32_t dictionarySize = 4096;
};

// Fills `options` from the arguments; on a mistake returns false and sets
// `error` to a one-line message.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// Reads a byte count: decimal, or hexadecimal after 0x.
bool parseCount(const char* text, uint64_t& value);

// The help text, for standard output.
const char* helpText();

}  // namespace ploxen::stream
