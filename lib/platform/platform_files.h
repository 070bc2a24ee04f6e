// The file operations that differ between operating systems, in one place
// for the library and the programs alike: archive files opened for
// positioned reads, which leave no shared file position behind so that
// several threads may read one open file at once; files' sizes and
// identities; and output files opened by rules that never lose a file the
// run did not make. A POSIX half and a Windows half implement it. Paths are
// UTF-8 everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ploxen::platform {

#if defined(_WIN32)
// Windows names files in UTF-16, which the ANSI code page cannot hold.
// Bytes that are not UTF-8 convert to U+FFFD.
std::wstring toUtf16(const char* text);
std::string toUtf8(const wchar_t* text);
#endif

// An open file: a descriptor, or a Windows handle held as an integer.
struct InputFile {
    intptr_t handle = -1;
    bool open() const { return handle != -1; }
};

// Opens a file for reading. A directory counts as a file that can't be
// opened (false).
bool openForReading(const char* path, InputFile& file);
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

// Opens a file for reading through the C library's buffered streams, in
// binary mode.
std::FILE* openStream(const char* path);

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
