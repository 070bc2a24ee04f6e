// Hints for a newcomer: after the run (or where it stops early), a few
// short lines on standard error, each "ploxen: hint: ...", when what the
// run saw points to a likely mistake, and nothing otherwise. Every rule is
// decided from what was already read: the command line, the map, and the
// volume's size; a hint never reads more of the volume.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "listing.h"
#include "run_settings.h"
#include "ploxen/archive.hpp"

namespace ploxen {

// What the run saw. `archive` is null when the map could not be opened.
struct RunSeen {
    const RunSettings* settings = nullptr;
    const CommandLineNotes* notes = nullptr;
    const char* const* argv = nullptr;
    const Archive* archive = nullptr;
    SaveCounts saved;
};

// The hints that apply, each one line without its prefix or line end.
std::vector<std::string> hintsFor(const RunSeen& seen);

// Writes them to standard error, each behind "ploxen: hint: ".
void printHints(const RunSeen& seen);

}  // namespace ploxen
