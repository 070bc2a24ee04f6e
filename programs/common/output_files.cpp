// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "common/output_files.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ploxen::output {
namespace {

// The output being written, for the handler: its path in a fixed buffer
// and the identity it had when the run made or emptied it. They are written
// only while the handler would not read them, because a handler may use
// nothing that allocates. A process writes one output at a time, so one
// record serves it.
#if defined(_WIN32)
using PathChar = wchar_t;
constexpr size_t kGuardedPathSize = 32768;
#else
using PathChar = char;
constexpr size_t kGuardedPathSize = PATH_MAX;
#endif
PathChar gGuardedPath[kGuardedPathSize];
uint64_t gGuardedDevice = 0;
uint64_t gGuardedIndex = 0;
volatile std::sig_atomic_t gGuarded = 0;

void unguard() {
    gGuarded = 0;
    // The record is not touched before the handler sees it disarmed.
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void guard(const OutputFile& file) {
    unguard();
    if (!file.owned) return;
    const platform::FileIdentity identity = platform::identityOfOutput(file);
#if defined(_WIN32)
    const std::wstring path = platform::toUtf16(file.path.c_str());
#else
    const std::string& path = file.path;
#endif
    if (!identity.known || path.empty() || path.size() >= kGuardedPathSize) return;
    std::copy(path.c_str(), path.c_str() + path.size() + 1, gGuardedPath);
    gGuardedDevice = identity.device;
    gGuardedIndex = identity.index;
    // The handler is armed only once the record is whole.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gGuarded = 1;
}

#if defined(_WIN32)
// The handler runs on a thread of its own. The name is removed only while
// it still reaches the file written: never a file that took it meanwhile.
// Outputs are opened sharing deletion, so the name goes at once and the
// file when the process's handles close as it ends.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) && gGuarded) {
        const HANDLE named = CreateFileW(gGuardedPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (named != INVALID_HANDLE_VALUE) {
            const platform::FileIdentity now = platform::identityOfHandle(reinterpret_cast<intptr_t>(named));
            CloseHandle(named);
            if (now.known && now.device == gGuardedDevice && now.index == gGuardedIndex) DeleteFileW(gGuardedPath);
        }
    }
    return FALSE;  // the default handler then ends the process as Ctrl-C does
}
#else
// stat and unlink are async-signal-safe: the name is removed only while it
// still reaches the file written, never a file that took it meanwhile.
void onInterrupt(int signal) {
    struct stat named;
    if (gGuarded && stat(gGuardedPath, &named) == 0 && static_cast<uint64_t>(named.st_dev) == gGuardedDevice &&
        static_cast<uint64_t>(named.st_ino) == gGuardedIndex)
        unlink(gGuardedPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);  // delivered, now with its default action, when the handler returns
}
#endif

}  // namespace

void removeOutputOnInterrupt() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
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
#endif
}

Refusal openOutput(const char* name, const OpenRules& rules, OutputFile& file) {
    const Refusal refusal = platform::openOutput(name, rules, file);
    if (refusal == Refusal::None) guard(file);
    return refusal;
}

// The guard is armed before the file is emptied: an interrupt at any point
// after the run begins to replace the file removes it, never leaving it
// empty.
bool takeOver(OutputFile& file) {
    if (file.reached != Reached::RegularFile || file.owned) return true;
    file.owned = true;
    guard(file);
    if (platform::setSize(file, 0)) return true;
    unguard();
    file.owned = false;
    return false;
}

bool finishOutput(OutputFile& file) {
    unguard();
    return platform::finishOutput(file);
}

void discardOutput(OutputFile& file) {
    platform::discardOutput(file);
    unguard();
}

}  // namespace ploxen::output
