// The options of one run. The command line fills them; the settings it
// leaves open are completed from the map when the archive is opened.
#pragma once

#include <cstdint>

#include "ploxen/archive.hpp"

namespace ploxen {

struct RunSettings {
    int32_t dumpIndex = 0;            // -1 every entry, n >= 1 entry number n, else none
    const char* mapPath = nullptr;    // first positional argument
    const char* volumeName = nullptr; // /n, else the generation's default name
    int32_t mapFormat = kFormatUnset;
    int32_t volumeFormat = kFormatUnset;
    int32_t unpackingMode = kFormatUnset;  // 1 selects DCL, 32 selects LZS
    int32_t headerFlag = 0;                // 1: write a type header before the data
};

// "1" or "32", as the messages print a generation.
inline const char* formatText(int32_t format) { return format == kFormat1 ? "1" : "32"; }

}  // namespace ploxen
