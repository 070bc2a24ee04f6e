// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Runs the built program in a scratch directory and captures what it prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ploxen::test {

// The statuses of the usage text and of a map that can't be opened, as a
// parent process sees them: -1 and -2 where a status keeps 8 bits (read as
// a signed byte), 255 and 254 on Windows, where the program gives those so
// that a batch file's `if errorlevel 1` sees the failure.
extern const int kStatusUsage;
extern const int kStatusNoMap;
extern const int kStatusListingLost;  // -3, or 253 on Windows: standard output could not be written

struct ProgramResult {
    int status = 0;           // the exit status (0, kStatusUsage, kStatusNoMap)
    std::string output;       // standard output, banner included, with "\n" line ends
    std::string rawOutput;    // standard output byte for byte
    std::string afterBanner;  // standard output without its first line
    std::string errors;       // standard error
};

struct ProgramOptions {
    std::string workingDirectory = ".";
    // Limits and settings that only POSIX systems can give a child process
    // (see kFileSizeLimits and kAddressSpaceLimits); 0 means no limit.
    unsigned long addressSpaceLimit = 0;   // bytes
    unsigned long fileSizeLimit = 0;       // bytes; SIGXFSZ left at its default
    std::vector<std::string> environment;  // extra NAME=value settings
    std::string standardInput;             // a file to read standard input from; none when empty
    std::string standardOutput;            // a file to write standard output to (POSIX); captured when empty
    bool hostProgram = false;              // a program of this system (a shell), started without the emulator
};

// Where the child's file size limit and environment reach the program: on
// POSIX systems. The address space limit also needs the program to run
// natively, as an emulator reserves its own address space.
extern const bool kFileSizeLimits;
extern const bool kAddressSpaceLimits;

// How a shell starts an executable built with the tests: through the
// emulator a cross-built suite runs under, where there is one.
std::string shellCommandFor(const std::string& executable);

// Runs the program under test, or another executable built with it.
ProgramResult runProgram(const std::vector<std::string>& arguments, const ProgramOptions& options = {});
ProgramResult runExecutable(const std::string& executable, const std::vector<std::string>& arguments,
                            const ProgramOptions& options = {});

#if !defined(_WIN32)
// A program started without waiting for it, its standard input a pipe the
// test writes to, so that the test can act while the program runs.
struct RunningProgram {
    int pid = -1;
    int input = -1;  // the pipe's write end; closed by finish()
    std::string outPath, errPath;
    void feed(const std::vector<uint8_t>& bytes) const;  // writes all of them to its standard input
    bool running() const;                             // not yet ended (it is not reaped)
    void signal(int number) const;
    ProgramResult finish();                           // closes its input and waits for it
};
RunningProgram startExecutable(const std::string& executable, const std::vector<std::string>& arguments,
                               const ProgramOptions& options = {});
#endif

// A fresh empty directory, removed with its contents when it goes out of scope.
struct ScratchDirectory {
    std::string path;
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> listing() const;  // names of the files in it, sorted
};

}  // namespace ploxen::test
