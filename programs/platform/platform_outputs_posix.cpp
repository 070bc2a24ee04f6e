// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The POSIX version of the programs' half of the platform module: outputs
// opened only after looking at what their names reach.
#if !defined(_WIN32) && !defined(__wasi__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform_outputs.h"

namespace ploxen::platform {

namespace {

// One call moves at most this much, whatever was asked.
constexpr size_t kLargestWrite = size_t{1} << 30;

int descriptorOf(const OutputFile& file) { return static_cast<int>(file.handle); }

// Where the open file itself lives, links followed; the name as given where
// that cannot be told.
std::string pathOf(const char* name) {
    char* real = realpath(name, nullptr);
    if (real == nullptr) return name;
    std::string path = real;
    std::free(real);
    return path;
}

bool sameIdentity(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where a chain of links that ends at nothing ends: the name the last link
// holds, as a path from here. Empty (errno set) when the chain is too long
// or a link can't be read.
std::string danglingTarget(const char* name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat seen;
        if (lstat(path.c_str(), &seen) != 0) return errno == ENOENT ? path : std::string();
        if (!S_ISLNK(seen.st_mode)) return path;  // made meanwhile: the exclusive open says so
        std::string target(static_cast<size_t>(seen.st_size > 0 ? seen.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            if (length >= 0) errno = ENAMETOOLONG;
            return std::string();
        }
        target.resize(static_cast<size_t>(length));
        // A relative target is relative to the link's own folder.
        const size_t slash = path.rfind('/');
        path = target.front() == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    errno = ELOOP;
    return std::string();
}

OutputFile newFile(int fd, const char* name) {
    OutputFile file;
    file.handle = fd;
    file.reached = Reached::NewFile;
    file.path = pathOf(name);
    file.owned = true;
    return file;
}

}  // namespace

// Removal checks that the path still reaches the file written: never
// another file that took its name meanwhile.
bool closeOutput(OutputFile& file, bool remove) {
    struct stat written;
    const bool known = file.owned && fstat(descriptorOf(file), &written) == 0;
    const bool closed = close(descriptorOf(file)) == 0;
    const int closeError = errno;
    struct stat named;
    if ((remove || !closed) && known && stat(file.path.c_str(), &named) == 0 && sameIdentity(written, named))
        unlink(file.path.c_str());
    file.handle = -1;
    file.owned = false;
    errno = closeError;
    return closed;
}

FileIdentity identityOfStream(std::FILE* stream) { return identityOfHandle(fileno(stream)); }

std::FILE* openStream(const char* path) { return std::fopen(path, "rb"); }

Refusal openOutput(const char* name, const OpenRules& rules, OutputFile& file) {
    file = OutputFile{};
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        file = newFile(fd, name);
        return Refusal::None;
    }
    if (errno != EEXIST) return Refusal::System;
    // The name is there (or is a link): what it reaches decides, looked at
    // before opening, since opening a FIFO waits for its reader.
    struct stat seen;
    if (stat(name, &seen) != 0) {
        if (errno != ENOENT) return Refusal::System;
        // A link to nothing: writing through it makes the file it names,
        // created exclusively where the links end. A file that appeared
        // there meanwhile is not the run's: it is looked at as any other.
        const std::string target = danglingTarget(name);
        if (target.empty()) return Refusal::System;
        fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file = newFile(fd, target.c_str());
            return Refusal::None;
        }
        if (errno != EEXIST || stat(name, &seen) != 0) return Refusal::System;
    }
    if (S_ISDIR(seen.st_mode)) return Refusal::Directory;
    if (S_ISSOCK(seen.st_mode)) return Refusal::Socket;
    const bool regular = S_ISREG(seen.st_mode);
    if (rules.regularOnly && !regular) return Refusal::NotRegular;
    if (!rules.replace && (regular || S_ISBLK(seen.st_mode))) return regular ? Refusal::Exists : Refusal::BlockDevice;
    fd = open(name, O_WRONLY | O_CLOEXEC | (rules.regularOnly ? O_NONBLOCK : 0));
    if (fd < 0) return Refusal::System;
    // What was opened must be what was looked at: a name swapped in between
    // is refused rather than written.
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !sameIdentity(seen, opened)) {
        close(fd);
        errno = EAGAIN;
        return Refusal::System;
    }
    if (rules.regularOnly) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.handle = fd;
    file.reached = regular ? Reached::RegularFile : S_ISBLK(seen.st_mode) ? Reached::BlockDevice : Reached::Device;
    if (regular) file.path = pathOf(name);
    return Refusal::None;
}

OutputFile standardOutput() {
    OutputFile file;
    file.handle = STDOUT_FILENO;
    file.reached = Reached::Device;
    return file;
}

FileIdentity identityOfOutput(const OutputFile& file) {
    struct stat status;
    if (fstat(descriptorOf(file), &status) != 0 || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) return {};
    return identityOfHandle(file.handle);
}

bool writeAll(OutputFile& file, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptorOf(file), bytes, std::min(size, kLargestWrite));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool setSize(OutputFile& file, uint64_t size) {
    if (size > static_cast<uint64_t>(INT64_MAX)) {
        errno = EFBIG;
        return false;
    }
    return ftruncate(descriptorOf(file), static_cast<off_t>(size)) == 0;
}

}  // namespace ploxen::platform

#endif
