// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The Windows version of the library's half of the platform module:
// handles, reads at an offset of their own, UTF-16 names.
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform_files.h"

namespace ploxen::platform {

namespace {

HANDLE handleOf(const InputFile& file) { return reinterpret_cast<HANDLE>(file.handle); }


// One call moves at most this much, whatever was asked.
constexpr size_t kLargestRead = size_t{1} << 30;

}  // namespace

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

namespace {

// A name the system keeps for a device in every folder (CON, PRN, AUX,
// NUL, COM1 to COM9, LPT1 to LPT9), whatever its extension or case, with
// spaces or dots after it: opening one opens the device, and a serial
// port may wait.
bool reservedDeviceName(const char* path) {
    const char* name = path;
    for (const char* at = path; *at != '\0'; ++at)
        if (*at == '/' || *at == '\\' || *at == ':') name = at + 1;
    size_t stem = 0;
    while (name[stem] != '\0' && name[stem] != '.') ++stem;
    while (stem > 0 && name[stem - 1] == ' ') --stem;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    char word[5] = {};
    if (stem < 3 || stem > 4) return false;
    for (size_t i = 0; i < stem; ++i) word[i] = upper(name[i]);
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (std::strcmp(word, device) == 0) return true;
    return stem == 4 && (std::strncmp(word, "COM", 3) == 0 || std::strncmp(word, "LPT", 3) == 0) &&
           word[3] >= '1' && word[3] <= '9';
}

}  // namespace

bool openRegularFileForReading(const char* path, InputFile& file) {
    if (path == nullptr || reservedDeviceName(path)) return false;
    InputFile opened;
    if (!openForReading(path, opened)) return false;
    // A console, a device or a pipe is no file on a disk.
    if (GetFileType(handleOf(opened)) != FILE_TYPE_DISK) {
        closeFile(opened);
        return false;
    }
    file = opened;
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

namespace {

// A folder being read: the search's handle, and the name it found last
// and has not given out yet.
struct FolderSearch {
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    bool pending = false;
};

}  // namespace

bool openFolder(const char* path, FolderReader& folder) {
    folder.state = nullptr;
    if (path == nullptr) return false;
    std::wstring pattern = toUtf16(path);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':')
        pattern += L'\\';
    pattern += L'*';
    FolderSearch* search = new (std::nothrow) FolderSearch;
    if (search == nullptr) return false;
    search->handle = FindFirstFileW(pattern.c_str(), &search->found);
    if (search->handle == INVALID_HANDLE_VALUE) {
        delete search;
        return false;
    }
    search->pending = true;
    folder.state = search;
    return true;
}

bool nextName(FolderReader& folder, char* name, size_t size) {
    FolderSearch* search = static_cast<FolderSearch*>(folder.state);
    if (search == nullptr) return false;
    while (search->pending || FindNextFileW(search->handle, &search->found)) {
        search->pending = false;
        const std::string text = toUtf8(search->found.cFileName);
        if (text == "." || text == ".." || text.empty() || text.size() >= size) continue;
        std::memcpy(name, text.c_str(), text.size() + 1);
        return true;
    }
    return false;
}

void closeFolder(FolderReader& folder) {
    FolderSearch* search = static_cast<FolderSearch*>(folder.state);
    if (search != nullptr) {
        FindClose(search->handle);
        delete search;
    }
    folder.state = nullptr;
}

}  // namespace ploxen::platform

#endif
