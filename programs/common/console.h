// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// What both programs do with their process and its standard streams: the
// start-up settings that differ between systems, the arguments and text in
// UTF-8 on every system, and standard output checked to its end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace ploxen::console {

// A write past a file size limit then fails with an error the program
// reports, instead of a signal that ends the whole run.
void ignoreFileSizeSignal();

// A write to a closed pipe then fails with an error the program reports,
// instead of a signal that ends it.
void ignoreBrokenPipeSignal();

// The process's exit status for the run's status (0 or a small negative
// number). Windows keeps all 32 bits, and a batch file's `if errorlevel 1`
// takes negative values for success; there they become 255, 254 and 253,
// the values an 8-bit status shows them as everywhere else.
int exitStatus(int runStatus);

// Standard input and output carry bytes unchanged: binary mode on Windows.
void useBinaryStandardStreams();

// The arguments as UTF-8: as given on POSIX systems, converted from the
// UTF-16 command line on Windows, where the ANSI code page cannot name
// every file.
std::vector<std::string> utf8Arguments(int argc, const char* const* argv);
#if defined(_WIN32)
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv);
#endif

// Writes UTF-8 text to a standard stream: as UTF-16 where the stream is a
// Windows console, which would show the bytes in its own code page, and as
// the bytes themselves everywhere else.
void writeText(std::FILE* stream, const std::string& text);
// The same, formatted as printf does.
void printText(std::FILE* stream, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Whether standard output is a terminal, where packed data is no use.
bool standardOutputIsTerminal();

// Flushes standard output; false when what was written to it is lost.
bool flushStandardOutput();

// Flushes and closes standard output. False (with errno set) when what was
// written to it is lost, whenever that happened. A reader that went away
// early counts as no loss: `ploxen x.map | head` is a normal run.
bool closeStandardOutput();

}  // namespace ploxen::console
