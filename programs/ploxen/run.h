// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The whole run: banner, settings, map, listing and saving.
#pragma once

namespace ploxen {

constexpr int kExitUsage = -1;
constexpr int kExitNoMap = -2;
constexpr int kExitDone = 0;
constexpr int kExitListingLost = -3;  // standard output could not be written

// Runs the tool on an argument vector (argv[0] is the program's name) and
// returns the exit status: -1 usage text, -2 map not opened, 0 otherwise.
// The program itself gives -3 when a run of status 0 could not write its
// standard output.
int runPloxen(int argc, const char* const* argv);

}  // namespace ploxen
