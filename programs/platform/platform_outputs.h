// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The programs' half of the platform module: output files opened by rules
// that never lose a file the run did not make, and inputs as the C
// library's streams. The library holds none of it: nothing in it creates,
// empties or removes a file.
#pragma once

#include <cstdio>
#include <string>

#include "platform_files.h"

namespace ploxen::platform {

// Opens a file for reading through the C library's buffered streams, in
// binary mode.
std::FILE* openStream(const char* path);

FileIdentity identityOfStream(std::FILE* stream);

// What an output name reached when it was opened.
enum class Reached {
    NewFile,      // a regular file this run created
    RegularFile,  // an existing regular file, emptied (setSize 0) before the first byte
    Device,       // a character device or a FIFO (or a pipe or console): written as it is
    BlockDevice,  // written in place, never emptied
};

// Why an output name was not opened.
enum class Refusal {
    None,
    Exists,       // a regular file, and the rules do not replace it
    BlockDevice,  // a block device, and the rules do not write over one
    Directory,
    Socket,
    NotRegular,   // a device or FIFO where only regular files are written
    System,       // the system's own reason, in errno
};

struct OpenRules {
    bool replace = false;      // an existing regular file may be emptied, a block device written (-f)
    bool regularOnly = false;  // nothing but regular files, and opening never waits
};

struct OutputFile {
    intptr_t handle = -1;
    Reached reached = Reached::NewFile;
    bool owned = false;  // created or emptied by this run: removed when it is discarded
    std::string path;    // where the file itself lives, links followed: what removal removes
};

// Opens `name` for writing by the rules, without emptying anything. A new
// file is the run's own at once.
Refusal openOutput(const char* name, const OpenRules& rules, OutputFile& file);

// Sets the file's size. Growing leaves the new bytes unwritten: they read as
// zeros and, where the file system has holes, take no disk space.
bool setSize(OutputFile& file, uint64_t size);

// Closes an output; with `remove`, or when the close fails, a file the run
// made or emptied is removed too (only while its path still reaches the
// file written). False (errno set) when the close fails.
bool closeOutput(OutputFile& file, bool remove);

// Closes a finished output. False (errno set) when the close fails: a file
// the run made or emptied is then removed.
inline bool finishOutput(OutputFile& file) { return closeOutput(file, false); }

// Ends an output that failed: a file the run made or emptied is removed,
// anything else (a device, a pipe, a file it only opened) is just closed.
inline void discardOutput(OutputFile& file) {
    if (file.handle != -1) closeOutput(file, true);
}

// Standard output as an output file, written unbuffered.
OutputFile standardOutput();

// The identity of a regular file or block device opened for output; not
// known for anything that can't be written over (a device, a pipe).
FileIdentity identityOfOutput(const OutputFile& file);

// Writes all of `size` bytes at the file's position.
bool writeAll(OutputFile& file, const uint8_t* bytes, size_t size);

}  // namespace ploxen::platform
