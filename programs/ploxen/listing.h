// The listing: every directory and every entry in map order, each entry
// line ending at the save point, where the entries the dump index selects
// are saved.
#pragma once

#include "run_settings.h"
#include "ploxen/archive.hpp"

namespace ploxen {

enum class SaveOutcome { Saved, NoVolume, NoMemory, OutputError };

// How the entries that were to be saved fared.
struct SaveCounts {
    int noVolume = 0;
    int noMemory = 0;
    int outputErrors = 0;
};

SaveCounts listDirectories(const Archive& archive, const RunSettings& settings);

// Saves one entry (0-based index) to "<id>.<extension>" in the current
// directory and appends the outcome to its listing line: " Saving...", the
// decoder's messages, then " -> Saved ok! (packed->unpacked)", " Can't open
// volume!", " Output error!" or a memory error on a line of its own.
SaveOutcome extractEntry(const Archive& archive, size_t entry, const RunSettings& settings);

}  // namespace ploxen
