#include "archive/platform_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#include <winioctl.h>

// MinGW's start-up code expands wildcards in the arguments only when asked,
// as a Unix shell would have done before the program starts.
extern "C" {
int _dowildcard = -1;
}
#else
#include <unistd.h>
#endif

namespace ploxen::platform {

#if defined(_WIN32)

namespace {

HANDLE handleOf(FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

bool isDirectory(FILE* file) {
    struct _stat64 status;
    return _fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) == _S_IFDIR;
}

}  // namespace

FILE* openUntruncated(const char* name) {
    const int fd = _open(name, _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FILE* file = _fdopen(fd, "rb+");
    if (file == nullptr) _close(fd);
    return file;
}

bool sameFile(FILE* a, FILE* b) {
    if (a == nullptr || b == nullptr) return false;
    BY_HANDLE_FILE_INFORMATION x;
    BY_HANDLE_FILE_INFORMATION y;
    if (!GetFileInformationByHandle(handleOf(a), &x) || !GetFileInformationByHandle(handleOf(b), &y)) return false;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

bool setFileSize(FILE* file, uint64_t size) {
    if (std::fflush(file) != 0) return false;
    const HANDLE handle = handleOf(file);
    uint64_t current = 0;
    if (fileSize(file, current) && size > current) {
        // A sparse file keeps the unwritten part as a hole; where the file
        // system has no sparse files the request fails and the file is
        // extended all the same.
        DWORD returned = 0;
        DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    }
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

bool fileSize(FILE* file, uint64_t& size) {
    struct _stat64 status;
    if (_fstat64(_fileno(file), &status) != 0) return false;
    if ((status.st_mode & _S_IFMT) == _S_IFREG && status.st_size >= 0) {
        size = static_cast<uint64_t>(status.st_size);
        return true;
    }
    // A raw drive or volume (\\.\PhysicalDrive1, \\.\A:) tells its length
    // through its driver.
    GET_LENGTH_INFORMATION length;
    DWORD returned = 0;
    if (!DeviceIoControl(handleOf(file), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &returned,
                         nullptr) ||
        length.Length.QuadPart < 0)
        return false;
    size = static_cast<uint64_t>(length.Length.QuadPart);
    return true;
}

bool seekTo(FILE* file, uint64_t offset) {
    return offset <= INT64_MAX && _fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) == 0;
}

#else

namespace {

bool isDirectory(FILE* file) {
    struct stat status;
    return fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode);
}

}  // namespace

FILE* openUntruncated(const char* name) {
    const int fd = open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "rb+");
    if (file == nullptr) close(fd);
    return file;
}

bool sameFile(FILE* a, FILE* b) {
    if (a == nullptr || b == nullptr) return false;
    struct stat x;
    struct stat y;
    return fstat(fileno(a), &x) == 0 && fstat(fileno(b), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool setFileSize(FILE* file, uint64_t size) {
    return std::fflush(file) == 0 && size <= INT64_MAX && ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

bool fileSize(FILE* file, uint64_t& size) {
    struct stat status;
    if (fstat(fileno(file), &status) != 0) return false;
    if (S_ISREG(status.st_mode) && status.st_size >= 0) {
        size = static_cast<uint64_t>(status.st_size);
        return true;
    }
    if (!S_ISBLK(status.st_mode)) return false;
    // A block device (a disc image on a loop device, a raw drive) reports no
    // size of its own; its end is where a seek to the end lands. The
    // descriptor's position is put back, so the buffered stream sees no change.
    const int fd = fileno(file);
    const off_t here = lseek(fd, 0, SEEK_CUR);
    const off_t end = here < 0 ? -1 : lseek(fd, 0, SEEK_END);
    if (here < 0 || lseek(fd, here, SEEK_SET) != here || end < 0) return false;
    size = static_cast<uint64_t>(end);
    return true;
}

bool seekTo(FILE* file, uint64_t offset) {
    static_assert(sizeof(off_t) >= 8, "offsets up to 4 GiB need a 64-bit off_t");
    return offset <= INT64_MAX && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

#endif

FILE* openForReading(const char* path) {
    if (path == nullptr) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (file != nullptr && isDirectory(file)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace ploxen::platform
