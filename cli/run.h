// The whole run: banner, settings, map, listing and saving.
#pragma once

namespace ploxen {

constexpr int kExitUsage = -1;
constexpr int kExitNoMap = -2;
constexpr int kExitDone = 0;

// Runs the tool on an argument vector (argv[0] is the program's name) and
// returns the exit status: -1 usage text, -2 map not opened, 0 otherwise.
int runPloxen(int argc, const char* const* argv);

}  // namespace ploxen
