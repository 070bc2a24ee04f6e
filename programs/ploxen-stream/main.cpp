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
    // A file size limit or a closed pipe then makes a write fail, which the
    // run reports with status 2, instead of a signal that ends it.
    ploxen::console::ignoreFileSizeSignal();
    ploxen::console::ignoreBrokenPipeSignal();
    ploxen::output::removeOutputOnInterrupt();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    int status = ploxen::stream::runStream(static_cast<int>(arguments.size()), argv.data());
    if (!ploxen::console::closeStandardOutput() && status == ploxen::stream::kExitDone) {
        ploxen::console::printText(stderr, "ploxen-stream: standard output: %s\n", std::strerror(errno));
        status = ploxen::stream::kExitTrouble;
    }
    return status;
}

}  // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) { return runProgram(ploxen::console::utf8Arguments(argc, argv)); }
#else
int main(int argc, char** argv) { return runProgram(ploxen::console::utf8Arguments(argc, argv)); }
#endif
