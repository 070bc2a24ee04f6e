// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The listing: every directory and every entry in map order, each entry
// line ending at the save point, where the entries the dump index selects
// are saved.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "run_settings.h"
#include "ploxen/ploxen.hpp"

namespace ploxen {

enum class SaveOutcome { Saved, NoVolume, NoMemory, OutputError };

// How the entries that were to be saved fared, and what the hints need to
// know of them.
struct SaveCounts {
    int noVolume = 0;
    int noMemory = 0;
    int outputErrors = 0;
    // What the entries read showed, for the library's judging rules: every
    // entry's decoding, and the header of every entry saved.
    Tallies tallies;
    // Entries saved that did not read clean: unpacked badly, or with a
    // header that fits the other volume format.
    int savedUnclean = 0;
    // Files that were there before the run and were replaced, each counted
    // once, the first few by name; the names this run has written.
    int replaced = 0;
    std::vector<std::string> firstReplaced;
    std::set<std::string> written;
};

SaveCounts listDirectories(const Archive& archive, const RunSettings& settings);

// Saves one entry (0-based index) to "<id>.<extension>" in the current
// directory and appends the outcome to its listing line: " Saving...", the
// decoder's messages, then " -> Saved ok! (packed->unpacked)", " Can't open
// volume!", " Output error!" or a memory error on a line of its own. Counts
// what the hints need in `counts`.
SaveOutcome extractEntry(const Archive& archive, size_t entry, const RunSettings& settings, SaveCounts& counts);

}  // namespace ploxen
