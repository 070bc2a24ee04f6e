/*
 * Turns the argument list into run settings, read from left to right. An argument starting with a
 * slash goes through the switch scanner, which may take several switches from it; the first other
 * argument becomes the map path and each later one replaces the dump index. A bad switch only
 * prints a warning and parsing goes on.
 */
#include "cli/command_line.h"

#include <cstdio>

namespace ploxen {
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Scans one switch group. The cursor never moves past the argument's end.
void parseSwitchGroup(const char* cursor, RunSettings& settings) {
    // A group such as /h/m1 sets both switches; scanning stops quietly at the first character that
    // is not a slash.
    while (*cursor == '/') {
        ++cursor;
        if (*cursor == '\0') {
            warnStrange("switch ");
            return;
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
            return;
        default:
            warnStrange("switch ");
            break;
        }
    }
}

}  // namespace

// Returns the cursor past the one character read, except at the terminator, where it stays so that
// the caller's loop ends there. Anything but 1 or 3 unsets the field, even after an earlier valid
// switch.
const char* parseFormatDigit(const char* cursor, int32_t& field) {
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

// Text with no number gives 0, and 12abc gives 12.
int32_t parseDumpIndex(const char* text) {
    while (isSpace(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    // Accumulate the magnitude with a ceiling just past the 32-bit range.
    constexpr int64_t kCeiling = int64_t{1} << 31;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        // Clamping in every round keeps the next multiplication from overflowing, however many
        // digits follow. The ceiling still lets -2147483648 parse exactly, while 2147483648
        // becomes INT32_MAX.
        if (magnitude > kCeiling) magnitude = kCeiling;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(value);  // -2^31 is the lowest reachable value
}

void parseCommandLine(int argc, const char* const* argv, RunSettings& settings) {
    bool havePath = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '/') {
            parseSwitchGroup(argument, settings);
        } else if (!havePath) {
            settings.mapPath = argument;
            havePath = true;
        } else {
            settings.dumpIndex = parseDumpIndex(argument);
        }
    }
}

}  // namespace ploxen
