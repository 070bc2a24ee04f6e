#include "common/output_files.h"

#include <algorithm>
#include <csignal>

#if defined(_WIN32)
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace ploxen::output {
namespace {

// The path of the output being written, for the handler: a fixed buffer,
// written only while the handler would not read it, because a handler may
// use nothing that allocates. A process writes one output at a time, so one
// record serves it.
#if defined(_WIN32)
using PathChar = wchar_t;
constexpr size_t kGuardedPathSize = 32768;
#else
using PathChar = char;
constexpr size_t kGuardedPathSize = PATH_MAX;
#endif
PathChar gGuardedPath[kGuardedPathSize];
volatile std::sig_atomic_t gGuarded = 0;

void guard(const OutputFile& file) {
    gGuarded = 0;
    if (!file.owned) return;
#if defined(_WIN32)
    const std::wstring path = platform::toUtf16(file.path.c_str());
#else
    const std::string& path = file.path;
#endif
    if (path.empty() || path.size() >= kGuardedPathSize) return;
    std::copy(path.c_str(), path.c_str() + path.size() + 1, gGuardedPath);
    gGuarded = 1;
}

void unguard() { gGuarded = 0; }

#if defined(_WIN32)
// Outputs are opened sharing deletion, so the name goes at once and the
// file when the process's handles close as it ends.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) && gGuarded)
        DeleteFileW(gGuardedPath);
    return FALSE;  // the default handler then ends the process as Ctrl-C does
}
#else
void onInterrupt(int signal) {
    if (gGuarded) unlink(gGuardedPath);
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

bool takeOver(OutputFile& file) {
    if (!platform::takeOver(file)) return false;
    guard(file);
    return true;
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
