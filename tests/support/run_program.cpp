// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "tests/support/run_program.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#endif

#ifndef PLOXEN_EXE
#error "PLOXEN_EXE must name the program under test"
#endif

// A cross-built test suite starts the programs it runs through the emulator
// that runs the suite itself ("" when they run natively).
#ifndef PLOXEN_TEST_LAUNCHER
#define PLOXEN_TEST_LAUNCHER ""
#endif

namespace ploxen::test {
namespace {

// Runs a program as a child process with its output sent to temporary files, then reads those back
// into a ProgramResult. The blocking path builds the argument list, starts the child, waits, and
// collects; on POSIX, startExecutable stops after the start and leaves the waiting and collecting
// to finish(). The two output paths tie the steps together: the child writes them, and collect()
// reads and then deletes them, so it must run after the child has ended. Scratch directories take
// their names from the same random name source as the output files.
std::string readText(const std::string& path) {
    std::string text;
    // A file that can't be opened reads as empty text. That happens when standardOutput sends the
    // output elsewhere and outPath is never created.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// The console text of a platform whose text mode ends lines with "\r\n",
// with plain "\n" line ends as the tests compare them.
std::string plainLineEnds(std::string text) {
    // The text is compacted in place, as kept never passes i. "a\r\nb" shrinks from 4 characters
    // to 3, while a "\r" without a following "\n" stays.
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
    text.resize(kept);
    return text;
}

std::string uniqueName(const std::string& prefix) {
    // Seeded once per process, so successive calls continue one random sequence. The 16 hex digits
    // and the terminator fit in the 20 bytes.
    static std::mt19937_64 random{std::random_device{}()};
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    return (std::filesystem::temp_directory_path() / (prefix + suffix)).string();
}

#if defined(_WIN32)

// One argument quoted for the command line that the C run-time splits again:
// backslashes are literal except before a quote.
std::string quoted(const std::string& argument) {
    std::string text = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, the pending backslashes are doubled and one more escapes the quote
        // itself: one backslash and a quote become three backslashes and a quote. Before other
        // characters they are written unchanged.
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // Trailing backslashes are doubled, or the last one would escape the closing quote and join
    // this argument to the next.
    text.append(backslashes * 2, '\\');
    text += '"';
    return text;
}

int runChild(const std::vector<std::string>& argv, const ProgramOptions& options, const std::string& outPath,
             const std::string& errPath) {
    std::string commandLine;
    for (const std::string& a : argv) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += quoted(a);
    }
    // The arguments are UTF-8; the command line and the folder go over in
    // UTF-16, as a user's shell passes any name.
    const auto wide = [](const std::string& text) {
        // UTF-16 never needs more units than UTF-8 has bytes, so this size suffices. The extra
        // unit keeps the buffer from being empty for empty text; the resize then trims to the
        // converted length.
        std::wstring result(text.size() + 1, L'\0');
        result.resize(static_cast<size_t>(
            MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                                static_cast<int>(result.size()))));
        return result;
    };
    // The handles must be inheritable, or the child couldn't use them as its standard streams.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) throw std::runtime_error("no output files");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (!options.standardInput.empty()) {
        in = CreateFileA(options.standardInput.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0,
                         nullptr);
        if (in == INVALID_HANDLE_VALUE) throw std::runtime_error("no input file");
    }
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring directory = std::filesystem::absolute(options.workingDirectory).wstring();
    // CreateProcessW may write into the command line it is given, so it needs a mutable buffer.
    std::wstring wideCommandLine = wide(commandLine);
    const BOOL started = CreateProcessW(nullptr, wideCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        directory.c_str(), &startup, &process);
    // The child holds its own inherited handles by now, so the parent can drop its copies whether
    // or not the start succeeded.
    CloseHandle(out);
    CloseHandle(err);
    if (!options.standardInput.empty()) CloseHandle(in);
    if (!started) throw std::runtime_error("cannot start " + argv[0]);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(code);  // the full 32-bit status
}

#else

// Starts the child with its streams set as `options` ask; `inputPipe`
// receives the write end of a pipe to its standard input when not null.
pid_t spawnChild(const std::vector<std::string>& arguments, const ProgramOptions& options, const std::string& outPath,
                 const std::string& errPath, int* inputPipe) {
    // The pointers borrow from the caller's strings, which must live until the exec. The null
    // entry ends the list, as execvp requires.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (inputPipe != nullptr && pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    // From here on the child must leave only through exec or _exit. A plain exit would flush stdio
    // buffers copied from the test process and run its exit handlers. Statuses 120 to 123 tell
    // which step of the setup failed.
    if (child == 0) {
        const std::string& outName = options.standardOutput.empty() ? outPath : options.standardOutput;
        const int out = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(120);
        if (inputPipe != nullptr) {
            if (dup2(pipeEnds[0], 0) < 0) _exit(120);
            close(pipeEnds[0]);
            // If the child kept this write end open, it would never see the end of its own input,
            // even after the parent closed its end.
            close(pipeEnds[1]);
        } else if (!options.standardInput.empty()) {
            const int in = open(options.standardInput.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0) _exit(120);
        }
        // Changing folder comes after the opens, so relative stream paths are resolved against the
        // test's own folder and not the child's.
        if (chdir(options.workingDirectory.c_str()) != 0) _exit(121);
        if (options.addressSpaceLimit != 0) {
            // Soft and hard limit are set alike, so an unprivileged program can't raise its limit
            // again.
            const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(122);
        }
        if (options.fileSizeLimit != 0) {
            // The signal a write past the limit raises stays at its default,
            // as a user's shell leaves it: the program must survive it.
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
        }
        // putenv keeps the pointer instead of copying the text; the strings in options stay valid
        // up to the exec. Settings made here are also seen by the PATH search of execvp.
        for (const std::string& setting : options.environment) putenv(const_cast<char*>(setting.c_str()));
        execvp(argv[0], argv.data());
        _exit(123);
    }
    if (inputPipe != nullptr) {
        // With the parent's read end closed, a write after the child has gone fails instead of
        // filling a pipe that nobody reads.
        close(pipeEnds[0]);
        *inputPipe = pipeEnds[1];
    }
    return child;
}

int waitForChild(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    // Reads the 8-bit status as signed: 255 becomes -1 and 254 becomes -2, matching kStatusUsage
    // and kStatusNoMap, while the setup failures 120 to 123 stay positive.
    if (WIFEXITED(status)) return static_cast<signed char>(WEXITSTATUS(status));
    // Exit statuses end up in -128..127, so the offset keeps signals apart from them: signal 9
    // gives 1009.
    return 1000 + WTERMSIG(status);  // killed by a signal: never a valid status
}

int runChild(const std::vector<std::string>& arguments, const ProgramOptions& options, const std::string& outPath,
             const std::string& errPath) {
    return waitForChild(spawnChild(arguments, options, outPath, errPath, nullptr));
}

#endif

}  // namespace

#if defined(_WIN32)
const bool kFileSizeLimits = false;
const bool kAddressSpaceLimits = false;
const int kStatusUsage = 255;
const int kStatusNoMap = 254;
const int kStatusListingLost = 253;
#else
const int kStatusUsage = -1;
const int kStatusNoMap = -2;
const int kStatusListingLost = -3;
const bool kFileSizeLimits = true;
const bool kAddressSpaceLimits = std::string(PLOXEN_TEST_LAUNCHER).empty();
#endif

namespace {

std::vector<std::string> commandLine(const std::string& executable, const std::vector<std::string>& arguments,
                                     const ProgramOptions& options) {
    std::vector<std::string> argv;
    if (std::string(PLOXEN_TEST_LAUNCHER) != "" && !options.hostProgram) argv.push_back(PLOXEN_TEST_LAUNCHER);
    // The child changes folder before the exec, so a relative path must be made absolute here. A
    // host program keeps its name as given, which lets a bare name such as "sh" be found through
    // PATH.
    argv.push_back(options.hostProgram ? executable : std::filesystem::absolute(executable).string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

ProgramResult collect(int status, const std::string& outPath, const std::string& errPath) {
    ProgramResult result;
    result.status = status;
    result.rawOutput = readText(outPath);
    result.output = plainLineEnds(result.rawOutput);
    result.errors = plainLineEnds(readText(errPath));
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    const size_t firstLineEnd = result.output.find('\n');
    // For "banner\nok\n" this leaves "ok\n". Output without any line end counts as all banner and
    // leaves nothing.
    result.afterBanner = firstLineEnd == std::string::npos ? "" : result.output.substr(firstLineEnd + 1);
    return result;
}

}  // namespace

ProgramResult runExecutable(const std::string& executable, const std::vector<std::string>& arguments,
                            const ProgramOptions& options) {
    const std::string outPath = uniqueName("ploxen-out-");
    const std::string errPath = outPath + ".err";
    // The run is an argument of collect(), so the child has ended before its files are read.
    return collect(runChild(commandLine(executable, arguments, options), options, outPath, errPath), outPath,
                   errPath);
}

#if !defined(_WIN32)
RunningProgram startExecutable(const std::string& executable, const std::vector<std::string>& arguments,
                               const ProgramOptions& options) {
    RunningProgram program;
    program.outPath = uniqueName("ploxen-out-");
    program.errPath = program.outPath + ".err";
    // Passing the address of input makes the child's standard input a pipe, which takes precedence
    // over options.standardInput.
    program.pid = spawnChild(commandLine(executable, arguments, options), options, program.outPath, program.errPath,
                             &program.input);
    return program;
}

void RunningProgram::feed(const std::vector<uint8_t>& bytes) const {
    // A reader that has gone makes the write fail, not end the test.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // A write may take only part of the bytes, so the loop goes on from where the last one
    // stopped. It blocks while the pipe is full and gives up at the first error.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(input, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The signal setting belongs to the whole process, so the earlier one is put back.
    std::signal(SIGPIPE, previous);
}

bool RunningProgram::running() const {
    siginfo_t info{};
    // With WNOHANG the call succeeds and leaves si_pid at 0 while the child still runs. WNOWAIT
    // keeps an ended child waitable, so finish() can still fetch its status.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

void RunningProgram::signal(int number) const { kill(pid, number); }

ProgramResult RunningProgram::finish() {
    // The input must be closed before waiting: a program that reads to the end of its input would
    // otherwise never finish, and neither would the wait.
    if (input >= 0) close(input);
    input = -1;
    return collect(waitForChild(pid), outPath, errPath);
}
#endif

std::string shellCommandFor(const std::string& executable) {
    std::string command = PLOXEN_TEST_LAUNCHER;
    if (!command.empty()) command += ' ';
    command += '\'';
    // An absolute path keeps the command valid in whatever folder the shell runs it.
    command += std::filesystem::absolute(executable).string();
    command += '\'';
    return command;
}

ProgramResult runProgram(const std::vector<std::string>& arguments, const ProgramOptions& options) {
    return runExecutable(PLOXEN_EXE, arguments, options);
}

ScratchDirectory::ScratchDirectory() {
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
        const std::string candidate = uniqueName("ploxen-test-");
        // create_directory returns false when the name already exists, and the loop then tries
        // another one. Other failures throw from the call itself.
        if (std::filesystem::create_directory(candidate)) path = candidate;
    }
    if (path.empty()) throw std::runtime_error("no scratch directory");
}

ScratchDirectory::~ScratchDirectory() {
    // The overload with an error code doesn't report a failed removal by throwing, which in a
    // destructor would end the test process.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> ScratchDirectory::listing() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(path)) names.push_back(item.path().filename().string());
    // The directory iterator gives names in no fixed order, so sorting makes listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ploxen::test
