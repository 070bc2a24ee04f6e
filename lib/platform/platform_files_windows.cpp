// The Windows half of the platform module: handles, reads at an offset of
// their own, UTF-16 names, and outputs judged by what their handle is.
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cerrno>

#include "platform_files.h"

namespace ploxen::platform {

namespace {

HANDLE handleOf(const InputFile& file) { return reinterpret_cast<HANDLE>(file.handle); }
HANDLE handleOf(const OutputFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

// errno for the last failed call, as the messages print it.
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

// One call moves at most this much, whatever was asked.
constexpr size_t kLargestRead = size_t{1} << 30;

}  // namespace

std::wstring toUtf16(const char* text) {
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
    file.handle = -1;
}

bool fileSize(const InputFile& file, uint64_t& size) {
    LARGE_INTEGER length;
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
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min(size - done, kLargestRead));
        if (!ReadFile(handleOf(file), buffer + done, want, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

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

FileIdentity identityOf(const InputFile& file) { return identityOfHandle(file.handle); }

FileIdentity identityOfHandle(intptr_t handle) {
    FileIdentity identity;
    BY_HANDLE_FILE_INFORMATION info;
    if (handle != -1 && GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &info)) {
        identity.device = info.dwVolumeSerialNumber;
        identity.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        identity.known = true;
    }
    return identity;
}

FileIdentity identityOfStream(std::FILE* stream) { return identityOfHandle(_get_osfhandle(_fileno(stream))); }

std::FILE* openStream(const char* path) { return _wfopen(toUtf16(path).c_str(), L"rb"); }

namespace {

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
            return toUtf8(path.c_str());
        }
        path.assign(length + 1, L'\0');
    }
    const std::wstring wide = toUtf16(name);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return name;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    return toUtf8(full.c_str());
}

// Outputs share deletion, so that a file can be removed while it is open:
// its name goes at once, the file with its last handle. The name is removed
// only while it still reaches the file written (`written`, its identity):
// never another file that took the name meanwhile.
void removeOwned(const OutputFile& file, const FileIdentity& written) {
    if (!file.owned || !written.known) return;
    const std::wstring path = toUtf16(file.path.c_str());
    const HANDLE named = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return;
    const bool same = identityOfHandle(reinterpret_cast<intptr_t>(named)) == written;
    CloseHandle(named);
    if (same) DeleteFileW(path.c_str());
}

}  // namespace

bool closeOutput(OutputFile& file, bool remove) {
    const FileIdentity written = file.owned ? identityOfHandle(file.handle) : FileIdentity{};
    if (remove) removeOwned(file, written);
    const bool closed = CloseHandle(handleOf(file)) != 0;
    if (!closed) {
        setErrnoFromSystem();
        const int closeError = errno;
        if (!remove) removeOwned(file, written);
        errno = closeError;
    }
    file.handle = -1;
    file.owned = false;
    return closed;
}

Refusal openOutput(const char* name, const OpenRules& rules, OutputFile& file) {
    file = OutputFile{};
    const std::wstring wide = toUtf16(name);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Refusal::Directory;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool created = handle != INVALID_HANDLE_VALUE;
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
    // NUL, CON and pipes may open as if created: what the handle is decides.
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
    file.owned = file.reached == Reached::NewFile;
    return Refusal::None;
}

OutputFile standardOutput() {
    OutputFile file;
    file.handle = reinterpret_cast<intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
    file.reached = Reached::Device;
    return file;
}

FileIdentity identityOfOutput(const OutputFile& file) {
    if (GetFileType(handleOf(file)) != FILE_TYPE_DISK) return {};
    return identityOfHandle(file.handle);
}

bool writeAll(OutputFile& file, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min(size, kLargestRead));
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

}  // namespace ploxen::platform

#endif
