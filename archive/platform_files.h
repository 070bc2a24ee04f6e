// The few file operations that differ between operating systems. Everything
// else in the tool uses standard buffered I/O.
#pragma once

#include <cstdint>
#include <cstdio>

namespace ploxen::platform {

// Opens an archive file for binary reading. A directory, which some systems
// open as an empty file, counts as a file that can't be opened (nullptr).
FILE* openForReading(const char* path);

// Opens or creates an output file for binary reading and writing without
// emptying it, so that its identity can be checked before anything is lost.
FILE* openUntruncated(const char* name);

// True when both open files are the same file on disk, whatever names or
// links reached them: device (or volume serial) and file index compared.
bool sameFile(FILE* a, FILE* b);

// Sets the size of an open file, flushing its buffer first. Growing leaves
// the new bytes unwritten: they read as zeros and, where the file system
// supports holes, take no disk blocks.
bool setFileSize(FILE* file, uint64_t size);

// The size of an open file in bytes; false when it can't be told.
bool fileSize(FILE* file, uint64_t& size);

// Sets the read position to an absolute offset, beyond 2 GiB included.
bool seekTo(FILE* file, uint64_t offset);

}  // namespace ploxen::platform
