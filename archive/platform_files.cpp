/*
 * Gives the archive reader unbuffered file access, written once for Windows and once for POSIX
 * with matching results. openForReading stores the system handle as an integer in InputFile, the
 * other calls turn it back, and closeFile resets it to -1. Reads return the byte count they
 * reached, so a short count stands for both the end of the data and an error.
 */
#include "archive/platform_files.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ploxen::platform {

#if defined(_WIN32)

namespace {

HANDLE handleOf(const InputFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

// One call moves at most this much, whatever was asked.
constexpr size_t kLargestRead = size_t{1} << 30;

}  // namespace

std::wstring toUtf16(const char* text) {
    // Passing -1 as the length makes the count include the terminating null: "abc" reports 4, and
    // the last resize trims the string to 3. Text that cannot be converted gives an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string toUtf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
}

bool openForReading(const char* path, InputFile& file) {
    if (path == nullptr) return false;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
    const HANDLE handle = CreateFileW(toUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    file.handle = reinterpret_cast<intptr_t>(handle);
    return true;
}

void closeFile(InputFile& file) {
    if (file.open()) CloseHandle(handleOf(file));
    // The system may hand the same handle value out again, so the old one must not stay behind.
    file.handle = -1;
}

bool fileSize(const InputFile& file, uint64_t& size) {
    LARGE_INTEGER length;
    // A raw drive fails this test and falls through to the driver query. The caller's size is
    // written only on success.
    if (GetFileType(handleOf(file)) == FILE_TYPE_DISK && GetFileSizeEx(handleOf(file), &length) &&
        length.QuadPart >= 0) {
        size = static_cast<uint64_t>(length.QuadPart);
        return true;
    }
    // A raw drive or volume (\\.\PhysicalDrive1, \\.\A:) tells its length
    // through its driver.
    GET_LENGTH_INFORMATION info;
    DWORD returned = 0;
    if (!DeviceIoControl(handleOf(file), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &info, sizeof info, &returned,
                         nullptr) ||
        info.Length.QuadPart < 0)
        return false;
    size = static_cast<uint64_t>(info.Length.QuadPart);
    return true;
}

size_t readAt(const InputFile& file, uint64_t offset, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        // A read with an offset of its own, on a handle opened for
        // synchronous reads, leaves no shared position to race on.
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        // The 64-bit position is split into two 32-bit halves: 5 GiB is 0x140000000, so Offset
        // gets 0x40000000 and OffsetHigh gets 1.
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        // The cap comes before the cast because a DWORD holds 32 bits: an uncapped 4 GiB request
        // would turn into 0. A 3 GiB request takes at least three rounds.
        const DWORD want = static_cast<DWORD>(std::min(size - done, kLargestRead));
        if (!ReadFile(handleOf(file), buffer + done, want, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

// Continues from the handle's own position, so it starts at byte 0 only on a freshly opened file.
// It passes no offset, which also suits input that cannot seek, such as a pipe.
size_t readFromStart(const InputFile& file, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min(size - done, kLargestRead));
        if (!ReadFile(handleOf(file), buffer + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

FileIdentity identityOf(const InputFile& file) {
    FileIdentity identity;
    BY_HANDLE_FILE_INFORMATION info;
    if (file.open() && GetFileInformationByHandle(handleOf(file), &info)) {
        identity.device = info.dwVolumeSerialNumber;
        identity.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        // Set only once the system has filled in both numbers, so a closed file or a failed query
        // leaves the identity as constructed.
        identity.known = true;
    }
    return identity;
}

#else

namespace {

int descriptorOf(const InputFile& file) { return static_cast<int>(file.handle); }

constexpr size_t kLargestRead = size_t{1} << 30;

}  // namespace

bool openForReading(const char* path, InputFile& file) {
    if (path == nullptr) return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    // POSIX lets a directory be opened read-only, so the type is checked afterwards. The
    // descriptor has not reached the caller yet and must be closed here.
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        return false;
    }
    file.handle = fd;
    return true;
}

void closeFile(InputFile& file) {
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
    // Pipes and character devices have no length to report, so the caller gets false and an
    // untouched size.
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
    // The bound keeps the cast to the signed off_t from going negative; an offset beyond it reads
    // nothing.
    while (done < size && offset + done <= static_cast<uint64_t>(INT64_MAX)) {
        const ssize_t got = pread(descriptorOf(file), buffer + done, std::min(size - done, kLargestRead),
                                  static_cast<off_t>(offset + done));
        // A signal that interrupts the call before any byte arrives is no error, so the same piece
        // is asked for again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t readFromStart(const InputFile& file, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        // A pipe may deliver less than was asked, so short reads are added up until the buffer is
        // full or the input ends.
        const ssize_t got = read(descriptorOf(file), buffer + done, std::min(size - done, kLargestRead));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

FileIdentity identityOf(const InputFile& file) {
    FileIdentity identity;
    struct stat status;
    if (file.open() && fstat(descriptorOf(file), &status) == 0) {
        // An inode number is unique only within its device, so both are needed to tell two files
        // apart.
        identity.device = static_cast<uint64_t>(status.st_dev);
        identity.index = static_cast<uint64_t>(status.st_ino);
        identity.known = true;
    }
    return identity;
}

#endif

}  // namespace ploxen::platform
