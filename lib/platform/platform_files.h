// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The file operations that differ between operating systems, in one place
// for the library and the programs alike. This half is the library's:
// archive files opened for positioned reads, which leave no shared file
// position behind so that several threads may read one open file at once,
// and files' sizes and identities, and the names a folder holds. The
// programs' half, outputs and C streams, is
// programs/platform/platform_outputs.h. A POSIX, a Windows and a
// no-file-system version implement each. Paths are UTF-8 everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ploxen::platform {

#if defined(_WIN32)
// Windows names files in UTF-16, which the ANSI code page cannot hold.
// Bytes that are not UTF-8 convert to U+FFFD.
std::wstring toUtf16(const char* text);
std::string toUtf8(const wchar_t* text);
// errno for the system's last failed call, as messages print it.
void setErrnoFromSystem();
#endif

// An open file: a descriptor, or a Windows handle held as an integer.
struct InputFile {
    intptr_t handle = -1;
    bool open() const { return handle != -1; }
};

// Opens a file for reading. A directory counts as a file that can't be
// opened (false).
bool openForReading(const char* path, InputFile& file);
// Opens a regular file for reading, and nothing else: a device (on Windows
// also a reserved name such as NUL or COM1), a pipe or a socket is passed
// over (false) without waiting on it, as a file only guessed to be a
// volume must be.
bool openRegularFileForReading(const char* path, InputFile& file);
void closeFile(InputFile& file);

// The size of a file in bytes: a regular file's, or a block device's (a
// disc image on a loop device, a raw drive), found at its end. False where
// none can be told (a pipe, a character device).
bool fileSize(const InputFile& file, uint64_t& size);

// Reads up to `size` bytes at `offset`, going on after short reads, and
// returns how many it got: fewer at the end of the file, 0 where the file
// can't be read there.
size_t readAt(const InputFile& file, uint64_t offset, uint8_t* buffer, size_t size);

// Reads up to `size` bytes from the file's current position, which need
// not be seekable (a pipe), going on after short reads; returns the count.
size_t readFromStart(const InputFile& file, uint8_t* buffer, size_t size);

// Where a file lives: device (or volume serial) and file index.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t index = 0;
    bool known = false;
    bool operator==(const FileIdentity& other) const {
        return known && other.known && device == other.device && index == other.index;
    }
};
FileIdentity identityOf(const InputFile& file);
// The identity of an open descriptor (a Windows handle there).
FileIdentity identityOfHandle(intptr_t handle);

// The names a folder holds, read one at a time ("." and ".." left out), in
// the system's order: what a judge that looks for the volume beside the map
// reads, and only then.
struct FolderReader {
    void* state = nullptr;
};
bool openFolder(const char* path, FolderReader& folder);
// The next name, with its 0, in `name` of `size` bytes; a name that does
// not fit is passed over. False at the end.
bool nextName(FolderReader& folder, char* name, size_t size);
void closeFolder(FolderReader& folder);

}  // namespace ploxen::platform
