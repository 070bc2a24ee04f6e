// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/output_files.h"
#include "run.h"

namespace {

int runProgram(const std::vector<std::string>& arguments) {
    ploxen::console::ignoreFileSizeSignal();
    ploxen::output::removeOutputOnInterrupt();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    int status = ploxen::runPloxen(static_cast<int>(arguments.size()), argv.data());
    // The saved files are kept whatever happened to the listing; the status
    // says that the listing was lost.
    if (!ploxen::console::closeStandardOutput()) {
        ploxen::console::printText(stderr, "ploxen: cannot write the listing: %s\n", std::strerror(errno));
        if (status == ploxen::kExitDone) status = ploxen::kExitListingLost;
    }
    return ploxen::console::exitStatus(status);
}

}  // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) { return runProgram(ploxen::console::utf8Arguments(argc, argv)); }
#else
int main(int argc, char** argv) { return runProgram(ploxen::console::utf8Arguments(argc, argv)); }
#endif
