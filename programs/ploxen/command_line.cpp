// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cstdio>

namespace ploxen {
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Scans one switch group. The cursor never moves past the argument's end.
// Returns what is left of the argument where the group ends early on a
// character other than "/" ("" when nothing is left).
const char* parseSwitchGroup(const char* cursor, RunSettings& settings) {
    while (*cursor == '/') {
        ++cursor;
        if (*cursor == '\0') {
            warnStrange("switch ");
            return cursor;
        }
        const char letter = lowerAscii(*cursor++);
        switch (letter) {
        case 'h':
            settings.headerFlag = 1;
            break;
        case 'm':
            cursor = parseFormatDigit(cursor, settings.mapFormat);
            if (settings.mapFormat == kFormatUnset) warnStrange("map format ");
            break;
        case 'v':
            cursor = parseFormatDigit(cursor, settings.volumeFormat);
            if (settings.volumeFormat == kFormatUnset) warnStrange("volume format ");
            break;
        case 'p':
            cursor = parseFormatDigit(cursor, settings.unpackingMode);
            if (settings.unpackingMode == kFormatUnset) warnStrange("decompressor ");
            break;
        case 'n':
            // The volume name is the rest of the argument, slashes included.
            settings.volumeName = cursor;
            return "";
        default:
            warnStrange("switch ");
            break;
        }
    }
    return cursor;
}

}  // namespace

const char* parseFormatDigit(const char* cursor, Generation& field) {
    switch (*cursor) {
    case '\0':
        field = kFormatUnset;
        return cursor;
    case '1':
        field = kFormat1;
        break;
    case '3':
        field = kFormat32;
        break;
    default:
        field = kFormatUnset;
        break;
    }
    return cursor + 1;
}

void warnStrange(const char* word) { std::printf("CMDLINE: Strange %sspecified, ignored...\n", word); }

int32_t parseDumpIndex(const char* text) {
    while (isSpace(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    // Accumulate the magnitude with a ceiling just past the 32-bit range.
    constexpr int64_t kCeiling = int64_t{1} << 31;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > kCeiling) magnitude = kCeiling;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(value);  // -2^31 is the lowest reachable value
}

void parseCommandLine(int argc, const char* const* argv, RunSettings& settings, CommandLineNotes* notes) {
    bool havePath = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '/') {
            const char* volumeBefore = settings.volumeName;
            const char* left = parseSwitchGroup(argument, settings);
            if (notes == nullptr) continue;
            if (*left != '\0') notes->strayText.push_back({argument, left});
            if (settings.volumeName != volumeBefore && *settings.volumeName == '\0') notes->bareVolumeSwitch = i;
        } else if (!havePath) {
            settings.mapPath = argument;
            havePath = true;
            if (notes != nullptr) notes->mapArgument = i;
        } else {
            settings.dumpIndex = parseDumpIndex(argument);
            if (notes != nullptr) notes->dumpIndexText = argument;
        }
    }
}

}  // namespace ploxen
