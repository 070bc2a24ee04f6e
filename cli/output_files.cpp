#include "cli/output_files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>

#include "archive/platform_files.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winioctl.h>

// MinGW's start-up code expands wildcards in the arguments only when asked,
// as a Unix shell would have done before the program starts.
extern "C" {
int _dowildcard = -1;
}
#else
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace ploxen::output {
namespace {

// The one output a run is writing, for the interrupt handler: a fixed
// buffer, written only while the handler would not read it, because a
// handler may use nothing that allocates. A process writes one output at a
// time, so one record serves it.
#if defined(_WIN32)
using PathChar = wchar_t;
constexpr size_t kGuardedPathSize = 32768;
#else
using PathChar = char;
constexpr size_t kGuardedPathSize = PATH_MAX;
#endif
PathChar gGuardedPath[kGuardedPathSize];
volatile std::sig_atomic_t gGuarded = 0;

void unguard() { gGuarded = 0; }

// Why standard output first failed, kept for the message at the end.
int gStandardOutputError = 0;

}  // namespace

void ignoreFileSizeSignal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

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

void printText(std::FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    writeText(stream, text);
}

bool flushStandardOutput() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    // The first failure's reason: once the stream has failed, a later flush
    // may find nothing left to write and say nothing.
    if (gStandardOutputError == 0) gStandardOutputError = errno != 0 ? errno : EIO;
    return false;
}

bool closeStandardOutput() {
    const bool flushed = flushStandardOutput();
    const bool closed = std::fclose(stdout) == 0;
    if (flushed && closed) return true;
    if (!flushed) errno = gStandardOutputError;
    return errno == EPIPE;
}

#if defined(_WIN32)

namespace {

HANDLE handleOf(const OutputFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

void setErrnoFromSystem() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: errno = EPIPE; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_INVALID_NAME: errno = EINVAL; break;
    default: errno = EIO; break;
    }
}

// Removal while the file is open: the handle shares deletion, so the name
// goes at once and the file with the last handle.
void removeByPath(const wchar_t* path) { DeleteFileW(path); }

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        if (gGuarded) removeByPath(gGuardedPath);
    }
    return FALSE;  // the default handler then ends the process as Ctrl-C does
}

void guard(const OutputFile& file) {
    gGuarded = 0;
    const std::wstring path = platform::toUtf16(file.path.c_str());
    if (path.empty() || path.size() >= kGuardedPathSize) return;
    std::copy(path.c_str(), path.c_str() + path.size() + 1, gGuardedPath);
    gGuarded = 1;
}

// Where the open file itself lives; the name as given, made whole, where
// the system cannot tell.
std::string pathOf(HANDLE handle, const char* name) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                      FILE_NAME_NORMALIZED);
        if (length == 0) break;
        if (length < path.size()) {
            path.resize(length);
            return platform::toUtf8(path.c_str());
        }
        path.assign(length + 1, L'\0');
    }
    const std::wstring wide = platform::toUtf16(name);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return name;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    return platform::toUtf8(full.c_str());
}

}  // namespace

void removeOutputOnInterrupt() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

std::vector<std::string> utf8Arguments(int argc, const char* const* argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(platform::toUtf8(argv[i]));
    return arguments;
}

void writeText(std::FILE* stream, const std::string& text) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    const std::wstring wide = platform::toUtf16(text.c_str());
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

std::FILE* openForReading(const char* name) { return _wfopen(platform::toUtf16(name).c_str(), L"rb"); }

Refusal openOutput(const char* name, const OpenRules& rules, OutputFile& file) {
    file = OutputFile{};
    const std::wstring wide = platform::toUtf16(name);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Refusal::Directory;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool created = handle != INVALID_HANDLE_VALUE;
    if (!created) {
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            setErrnoFromSystem();
            return Refusal::System;
        }
        handle = CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            setErrnoFromSystem();
            return Refusal::System;
        }
    }
    // NUL, CON and pipes open as if created: what the handle is decides.
    const DWORD type = GetFileType(handle);
    Refusal refusal = Refusal::None;
    if (type != FILE_TYPE_DISK)
        refusal = rules.regularOnly ? Refusal::NotRegular : Refusal::None;
    else if (!created && !rules.replace)
        refusal = Refusal::Exists;
    if (refusal != Refusal::None) {
        CloseHandle(handle);
        return refusal;
    }
    file.handle = reinterpret_cast<intptr_t>(handle);
    file.reached = type != FILE_TYPE_DISK ? Reached::Device : created ? Reached::NewFile : Reached::RegularFile;
    if (file.reached != Reached::Device) file.path = pathOf(handle, name);
    if (file.reached == Reached::NewFile) {
        file.owned = true;
        guard(file);
    }
    return Refusal::None;
}

bool takeOver(OutputFile& file) {
    if (file.reached != Reached::RegularFile || file.owned) return true;
    if (!setSize(file, 0)) return false;
    file.owned = true;
    guard(file);
    return true;
}

namespace {

// Closes the output, and when `remove` (or when the close fails) removes the
// file it made or emptied. Returns whether the close succeeded.
bool closeOutput(OutputFile& file, bool remove) {
    if (remove && file.owned) removeByPath(platform::toUtf16(file.path.c_str()).c_str());
    const bool closed = CloseHandle(handleOf(file)) != 0;
    if (!closed) {
        setErrnoFromSystem();
        const int closeError = errno;
        if (!remove && file.owned) removeByPath(platform::toUtf16(file.path.c_str()).c_str());
        errno = closeError;
    }
    unguard();
    file.handle = -1;
    file.owned = false;
    return closed;
}

}  // namespace

bool finishOutput(OutputFile& file) { return closeOutput(file, false); }

void discardOutput(OutputFile& file) {
    if (file.handle != -1) closeOutput(file, true);
}

OutputFile standardOutput() {
    OutputFile file;
    file.handle = reinterpret_cast<intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
    file.reached = Reached::Device;
    return file;
}

bool sameFile(const OutputFile& file, std::FILE* input) {
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    const HANDLE in = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
    return GetFileType(handleOf(file)) == FILE_TYPE_DISK && GetFileInformationByHandle(handleOf(file), &a) &&
           GetFileInformationByHandle(in, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool writeAll(OutputFile& file, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size, size_t{1} << 30));
        if (!WriteFile(handleOf(file), bytes, want, &written, nullptr) || written == 0) {
            setErrnoFromSystem();
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

bool setSize(OutputFile& file, uint64_t size) {
    const HANDLE handle = handleOf(file);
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
    if (size <= static_cast<uint64_t>(INT64_MAX) && SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) &&
        SetEndOfFile(handle))
        return true;
    setErrnoFromSystem();
    return false;
}

#else

namespace {

void onInterrupt(int signal) {
    if (gGuarded) unlink(gGuardedPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);  // delivered, now with its default action, when the handler returns
}

void guard(const OutputFile& file) {
    gGuarded = 0;
    if (file.path.empty() || file.path.size() >= kGuardedPathSize) return;
    std::copy(file.path.c_str(), file.path.c_str() + file.path.size() + 1, gGuardedPath);
    gGuarded = 1;
}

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

}  // namespace

void removeOutputOnInterrupt() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current{};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action{};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        sigaddset(&action.sa_mask, SIGHUP);
        sigaction(signal, &action, nullptr);
    }
}

void useBinaryStandardStreams() {}

std::vector<std::string> utf8Arguments(int argc, const char* const* argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void writeText(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

std::FILE* openForReading(const char* name) { return std::fopen(name, "rb"); }

Refusal openOutput(const char* name, const OpenRules& rules, OutputFile& file) {
    file = OutputFile{};
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        file.handle = fd;
        file.reached = Reached::NewFile;
        file.path = pathOf(name);
        file.owned = true;
        guard(file);
        return Refusal::None;
    }
    if (errno != EEXIST) return Refusal::System;
    // The name is there (or is a link): what it reaches decides, looked at
    // before opening, since opening a FIFO waits for its reader.
    struct stat seen;
    if (stat(name, &seen) != 0) {
        if (errno != ENOENT) return Refusal::System;
        // A link to nothing: writing through it makes the file it names.
        fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return Refusal::System;
        file.handle = fd;
        file.reached = Reached::NewFile;
        file.path = pathOf(name);
        file.owned = true;
        guard(file);
        return Refusal::None;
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

bool takeOver(OutputFile& file) {
    if (file.reached != Reached::RegularFile || file.owned) return true;
    if (!setSize(file, 0)) return false;
    file.owned = true;
    guard(file);
    return true;
}

namespace {

// Closes the output, and when `remove` removes the file it made or emptied,
// only while its path still reaches the file written: never another file
// that took its name meanwhile. Returns whether the close succeeded.
bool closeOutput(OutputFile& file, bool remove) {
    struct stat written;
    const bool known = file.owned && fstat(static_cast<int>(file.handle), &written) == 0;
    const bool closed = close(static_cast<int>(file.handle)) == 0;
    const int closeError = errno;
    struct stat named;
    if ((remove || !closed) && known && stat(file.path.c_str(), &named) == 0 && sameIdentity(written, named))
        unlink(file.path.c_str());
    unguard();
    file.handle = -1;
    file.owned = false;
    errno = closeError;
    return closed;
}

}  // namespace

bool finishOutput(OutputFile& file) { return closeOutput(file, false); }

void discardOutput(OutputFile& file) {
    if (file.handle != -1) closeOutput(file, true);
}

OutputFile standardOutput() {
    OutputFile file;
    file.handle = STDOUT_FILENO;
    file.reached = Reached::Device;
    return file;
}

bool sameFile(const OutputFile& file, std::FILE* input) {
    struct stat a;
    struct stat b;
    return fstat(static_cast<int>(file.handle), &a) == 0 && fstat(fileno(input), &b) == 0 &&
           (S_ISREG(a.st_mode) || S_ISBLK(a.st_mode)) && sameIdentity(a, b);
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
    if (size > static_cast<uint64_t>(INT64_MAX)) {
        errno = EFBIG;
        return false;
    }
    return ftruncate(static_cast<int>(file.handle), static_cast<off_t>(size)) == 0;
}

#endif

}  // namespace ploxen::output
