#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#ifndef PLOXEN_EXE
#error "PLOXEN_EXE must name the program under test"
#endif

namespace ploxen::test {
namespace {

std::string drain(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& arguments, const ProgramOptions& options) {
    const std::string executable = std::filesystem::absolute(PLOXEN_EXE).string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const std::string outPath = std::filesystem::temp_directory_path() / ("ploxen-out-" + std::to_string(getpid()));
    const std::string errPath = outPath + ".err";
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(120);
        if (chdir(options.workingDirectory.c_str()) != 0) _exit(121);
        if (options.addressSpaceLimit != 0) {
            const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(122);
        }
        for (const std::string& setting : options.environment) putenv(const_cast<char*>(setting.c_str()));
        execv(argv[0], argv.data());
        _exit(123);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ProgramResult result;
    result.output = drain(open(outPath.c_str(), O_RDONLY));
    result.errors = drain(open(errPath.c_str(), O_RDONLY));
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    if (WIFEXITED(status))
        result.status = static_cast<signed char>(WEXITSTATUS(status));
    else
        result.status = 1000 + WTERMSIG(status);  // killed by a signal: never a valid status
    const size_t firstLineEnd = result.output.find('\n');
    result.afterBanner = firstLineEnd == std::string::npos ? "" : result.output.substr(firstLineEnd + 1);
    return result;
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ploxen-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> ScratchDirectory::listing() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(path)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ploxen::test
