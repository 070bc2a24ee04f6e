// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The options of one run. The command line fills them; the settings it
// leaves open are completed from the map when the archive is opened.
#pragma once

#include <cstdint>

#include "ploxen/ploxen.hpp"

namespace ploxen {

// The command line names generations by their numbers, and the unpacking
// mode by the generation whose format it is (1: DCL, 32: LZS).
constexpr Generation kFormatUnset = Generation::Auto;
constexpr Generation kFormat1 = Generation::One;
constexpr Generation kFormat32 = Generation::ThirtyTwo;

constexpr Codec codecOfMode(Generation mode) {
    return mode == kFormat1 ? Codec::Dcl : mode == kFormat32 ? Codec::Lzs : Codec::Auto;
}
constexpr Generation modeOfCodec(Codec codec) { return codec == Codec::Dcl ? kFormat1 : kFormat32; }

struct RunSettings {
    int32_t dumpIndex = 0;            // -1 every entry, n >= 1 entry number n, else none
    const char* mapPath = nullptr;    // first positional argument
    const char* volumeName = nullptr; // /n, else the generation's default name
    Generation mapFormat = kFormatUnset;
    Generation volumeFormat = kFormatUnset;
    Generation unpackingMode = kFormatUnset;  // 1 selects DCL, 32 selects LZS
    int32_t headerFlag = 0;                // 1: write a type header before the data
};

// "1" or "32", as the messages print a generation.
inline const char* formatText(Generation format) { return format == kFormat1 ? "1" : "32"; }

}  // namespace ploxen
