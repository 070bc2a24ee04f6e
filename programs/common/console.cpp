// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "common/console.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>

#include "platform_files.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// MinGW's start-up code expands wildcards in the arguments only when asked,
// as a Unix shell would have done before the program starts.
extern "C" {
int _dowildcard = -1;
}
#else
#include <unistd.h>
#endif

namespace ploxen::console {
namespace {

// Why standard output first failed, kept for the message at the end: once
// the stream has failed, a later flush may find nothing left to write and
// say nothing. The process has one standard output, so one record serves.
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

void useBinaryStandardStreams() {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

std::vector<std::string> utf8Arguments(int argc, const char* const* argv) {
    return std::vector<std::string>(argv, argv + argc);
}

#if defined(_WIN32)
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(platform::toUtf8(argv[i]));
    return arguments;
}
#endif

void writeText(std::FILE* stream, const std::string& text) {
#if defined(_WIN32)
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = platform::toUtf16(text.c_str());
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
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

bool standardOutputIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

bool flushStandardOutput() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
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

}  // namespace ploxen::console
