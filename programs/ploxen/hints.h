// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Hints for a newcomer: after the run (or where it stops early), a few
// short lines on standard error, each "ploxen: hint: ...", when what the
// run saw points to a likely mistake, and nothing otherwise: the command
// line's slips, read here, and the library's one judgement of the reading
// (its rules, and where they or a failed entry call for it, the sample),
// rendered as switches and a command that pastes.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "listing.h"
#include "run_settings.h"
#include "ploxen/ploxen.hpp"

namespace ploxen {

// What the run saw. `archive` is null when the map could not be opened.
struct RunSeen {
    const RunSettings* settings = nullptr;
    const CommandLineNotes* notes = nullptr;
    int argc = 0;
    const char* const* argv = nullptr;
    const Archive* archive = nullptr;
    ArchiveOptions given;  // the settings the command line gave (Auto where none)
    SaveCounts saved;
};

// The hints that apply once the map is open and before the listing starts,
// so that a user watching the terminal can stop a run that is no use: a
// file that is plainly no map.
std::vector<std::string> earlyHintsFor(const RunSeen& seen);

// The hints that apply at the end of the run, each one line without its
// prefix or line end.
std::vector<std::string> hintsFor(const RunSeen& seen);

// An argument quoted so that the shell gives it back unchanged: a POSIX
// shell's (sh, bash) or Windows' cmd. A hinted command is quoted for the
// shell of the platform the program runs on.
enum class Shell { Posix, Cmd };
std::string quotedForShell(const std::string& argument, Shell shell);

// Writes them to standard error, each behind "ploxen: hint: ".
void printEarlyHints(const RunSeen& seen);
void printHints(const RunSeen& seen);

}  // namespace ploxen
