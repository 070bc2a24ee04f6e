// The operating-system calls only the program needs: output files written
// without buffering, which can be checked before they are emptied, and the
// start-up settings that differ between systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace ploxen::output {

// A write past a file size limit then fails with an error the program
// reports, instead of a signal that ends the whole run.
void ignoreFileSizeSignal();

// The process's exit status for the run's status (-1, -2 or 0). Windows
// keeps all 32 bits, and a batch file's `if errorlevel 1` takes -1 and -2
// for success; there they become 255 and 254, the values an 8-bit status
// shows them as everywhere else.
int exitStatus(int runStatus);

struct OutputFile {
    intptr_t handle = -1;
};

// Opens or creates a file for writing without emptying it, so that what the
// name reaches can be checked before anything is lost. `existed` (when
// given) tells whether the name was there before.
bool openUntruncated(const char* name, OutputFile& file, bool* existed = nullptr);

// Standard output as an output file (written unbuffered, in binary).
OutputFile standardOutput();

// Standard input and output carry bytes unchanged: binary mode on Windows.
void useBinaryStandardStreams();

// A write to a closed pipe then fails with an error the program reports,
// instead of a signal that ends it.
void ignoreBrokenPipeSignal();

// Whether an open output file and an open input stream are the same file.
bool sameFile(const OutputFile& file, std::FILE* input);

// Writes all of `size` bytes at the file's position.
bool writeAll(OutputFile& file, const uint8_t* bytes, size_t size);

// Sets the file's size. Growing leaves the new bytes unwritten: they read as
// zeros and, where the file system has holes, take no disk space.
bool setSize(OutputFile& file, uint64_t size);

bool closeFile(OutputFile& file);

void removeFile(const char* name);

}  // namespace ploxen::output
