// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The POSIX version of the library's half of the platform module:
// descriptors and positioned reads.
#if !defined(_WIN32) && !defined(__wasi__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform_files.h"

namespace ploxen::platform {

namespace {

// One call moves at most this much, whatever was asked.
constexpr size_t kLargestRead = size_t{1} << 30;

// The cast loses nothing, as a descriptor was an int before it was stored; a closed file's -1
// stays -1, which system calls refuse with an error.
int descriptorOf(const InputFile& file) { return static_cast<int>(file.handle); }

}  // namespace

// `file` is written only on success, and a descriptor it already holds is not closed first.
bool openForReading(const char* path, InputFile& file) {
    if (path == nullptr) return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    // A directory opens without error under O_RDONLY, so the type is checked afterwards, on the
    // descriptor itself, so that the path can't come to name something else in between.
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        return false;
    }
    file.handle = fd;
    return true;
}

bool openRegularFileForReading(const char* path, InputFile& file) {
    if (path == nullptr) return false;
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat status;
    // F_SETFL replaces the status flags as a whole, so the present ones are read first and only
    // O_NONBLOCK is taken out.
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return false;
    }
    file.handle = fd;
    return true;
}

void closeFile(InputFile& file) {
    // Resetting the handle below makes a second close do nothing, rather than close a descriptor
    // number since reused.
    if (file.open()) close(descriptorOf(file));
    file.handle = -1;
}

bool fileSize(const InputFile& file, uint64_t& size) {
    struct stat status;
    if (fstat(descriptorOf(file), &status) != 0) return false;
    if (S_ISREG(status.st_mode) && status.st_size >= 0) {
        size = static_cast<uint64_t>(status.st_size);
        return true;
    }
    if (!S_ISBLK(status.st_mode)) return false;
    // A block device reports no size of its own; its end is where a seek to
    // the end lands. Reads are positioned, so moving the offset costs nothing.
    const off_t end = lseek(descriptorOf(file), 0, SEEK_END);
    if (end < 0) return false;
    size = static_cast<uint64_t>(end);
    return true;
}

size_t readAt(const InputFile& file, uint64_t offset, uint8_t* buffer, size_t size) {
    static_assert(sizeof(off_t) >= 8, "volume offsets up to 4 GiB need a 64-bit off_t");
    size_t done = 0;
    // The bound keeps the cast to off_t from turning negative: an offset of 2^63 or more reads
    // nothing and gives 0. The sum can't wrap, as each pass adds at most 2^30.
    while (done < size && offset + done <= static_cast<uint64_t>(INT64_MAX)) {
        const ssize_t got = pread(descriptorOf(file), buffer + done, std::min(size - done, kLargestRead),
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // 0 is the end of the file and a negative count an error; both keep what was read so far,
        // so the caller sees only a short count.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// Each read moves the descriptor's own offset, so a second call goes on where the first stopped,
// and threads sharing the file would split its bytes between them.
size_t readFromStart(const InputFile& file, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(descriptorOf(file), buffer + done, std::min(size - done, kLargestRead));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

FileIdentity identityOf(const InputFile& file) { return identityOfHandle(file.handle); }

FileIdentity identityOfHandle(intptr_t handle) {
    FileIdentity identity;
    struct stat status;
    // On failure `known` stays false, and such an identity equals none, not even itself.
    if (handle >= 0 && fstat(static_cast<int>(handle), &status) == 0) {
        identity.device = static_cast<uint64_t>(status.st_dev);
        identity.index = static_cast<uint64_t>(status.st_ino);
        identity.known = true;
    }
    return identity;
}

bool openFolder(const char* path, FolderReader& folder) {
    folder.state = path == nullptr ? nullptr : opendir(path);
    return folder.state != nullptr;
}

bool nextName(FolderReader& folder, char* name, size_t size) {
    if (folder.state == nullptr) return false;
    while (const dirent* entry = readdir(static_cast<DIR*>(folder.state))) {
        const size_t length = std::strlen(entry->d_name);
        // The terminating 0 needs a byte too: with a `size` of 8, a 7-byte name fits and an 8-byte
        // one is passed over.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 || length >= size)
            continue;
        // The name is copied out because the next readdir on this folder may overwrite the entry.
        std::memcpy(name, entry->d_name, length + 1);
        return true;
    }
    return false;
}

void closeFolder(FolderReader& folder) {
    if (folder.state != nullptr) closedir(static_cast<DIR*>(folder.state));
    folder.state = nullptr;
}

}  // namespace ploxen::platform

#endif
