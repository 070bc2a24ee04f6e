// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Command-line parsing.
//
// Switches come in groups: an argument that starts with "/" holds one or more
// switches, each introduced by "/". Every other argument is positional: the
// first names the map, each later one replaces the dump index.
#pragma once

#include <cstdint>
#include <vector>

#include "run_settings.h"

namespace ploxen {

// What the command line held beside the settings, for the hints a run may
// give on standard error.
struct CommandLineNotes {
    struct StrayText {
        const char* argument;  // a switch group
        const char* left;      // the part after where the group ended, ignored
    };
    std::vector<StrayText> strayText;
    int mapArgument = 0;                  // index of the map path in argv, 0 when none
    int bareVolumeSwitch = 0;             // index of the last /n that named nothing, 0 when none
    const char* dumpIndexText = nullptr;  // the last dump index as typed
};

void parseCommandLine(int argc, const char* const* argv, RunSettings& settings, CommandLineNotes* notes = nullptr);

// Reads one format digit at the cursor: '1' gives 1, '3' gives 32, anything
// else 0. Returns the cursor past the digit; at the end of the argument it
// stores 0 and does not move.
const char* parseFormatDigit(const char* cursor, Generation& field);

// Prints "CMDLINE: Strange <word>specified, ignored...".
void warnStrange(const char* word);

// Converts a dump index: leading white space, an optional sign, decimal
// digits up to the first non-digit. Values beyond the signed 32-bit range are
// clamped to its nearest end, so they never turn into -1 or another entry
// number by wrapping.
int32_t parseDumpIndex(const char* text);

}  // namespace ploxen
