#include "cli/output_files.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <winioctl.h>

// MinGW's start-up code expands wildcards in the arguments only when asked,
// as a Unix shell would have done before the program starts.
extern "C" {
int _dowildcard = -1;
}
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ploxen::output {

void ignoreFileSizeSignal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void removeFile(const char* name) { std::remove(name); }

void ignoreBrokenPipeSignal() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

int exitStatus(int runStatus) {
#if defined(_WIN32)
    return runStatus & 0xFF;
#else
    return runStatus;
#endif
}

#if defined(_WIN32)

bool openUntruncated(const char* name, OutputFile& file, bool* existed) {
    if (existed != nullptr) *existed = _access(name, 0) == 0;
    file.handle = _open(name, _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    return file.handle >= 0;
}

OutputFile standardOutput() { return OutputFile{_fileno(stdout)}; }

void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool sameFile(const OutputFile& file, std::FILE* input) {
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    const HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(file.handle)));
    const HANDLE in = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
    return GetFileInformationByHandle(out, &a) && GetFileInformationByHandle(in, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

bool writeAll(OutputFile& file, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const int written = _write(static_cast<int>(file.handle), bytes, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool setSize(OutputFile& file, uint64_t size) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(file.handle)));
    LARGE_INTEGER current;
    if (GetFileSizeEx(handle, &current) && size > static_cast<uint64_t>(current.QuadPart)) {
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

bool closeFile(OutputFile& file) {
    const bool closed = _close(static_cast<int>(file.handle)) == 0;
    file.handle = -1;
    return closed;
}

#else

bool openUntruncated(const char* name, OutputFile& file, bool* existed) {
    file.handle = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (existed != nullptr) *existed = file.handle < 0 && errno == EEXIST;
    if (file.handle < 0 && errno == EEXIST) file.handle = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return file.handle >= 0;
}

OutputFile standardOutput() { return OutputFile{STDOUT_FILENO}; }

void useBinaryStandardStreams() {}

bool sameFile(const OutputFile& file, std::FILE* input) {
    struct stat a;
    struct stat b;
    return fstat(static_cast<int>(file.handle), &a) == 0 && fstat(fileno(input), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool writeAll(OutputFile& file, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(static_cast<int>(file.handle), bytes, std::min<size_t>(size, size_t{1} << 30));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool setSize(OutputFile& file, uint64_t size) {
    return size <= static_cast<uint64_t>(INT64_MAX) && ftruncate(static_cast<int>(file.handle), static_cast<off_t>(size)) == 0;
}

bool closeFile(OutputFile& file) {
    const bool closed = close(static_cast<int>(file.handle)) == 0;
    file.handle = -1;
    return closed;
}

#endif

}  // namespace ploxen::output
