// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The Windows version of the programs' half of the platform module:
// outputs judged by what their handle is.
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cerrno>

#include "platform_outputs.h"

namespace ploxen::platform {

namespace {

HANDLE handleOf(const OutputFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

// One call moves at most this much, whatever was asked.
constexpr size_t kLargestWrite = size_t{1} << 30;

}  // namespace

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
        const DWORD want = static_cast<DWORD>(std::min(size, kLargestWrite));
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
