// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The programs' output guard, driven directly in a child process that a
// signal then ends: what the handler removes, and what it must leave.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "common/output_files.h"
#include "tests/support/run_program.h"

namespace ploxen {
namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs `work` in a child with the guard's handlers installed; the child
// ends by SIGTERM, which `work` raises. Returns the signal that ended it.
int signalEndingChild(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        output::removeOutputOnInterrupt();
        work();
        _exit(0);  // not reached when the signal ends the child
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST(OutputGuard, InterruptRemovesTheRunsFileAndNeverOneThatTookItsName) {
    test::ScratchDirectory dir;
    const std::string out = dir.file("out.bin");
    // The run's new file, renamed away, and another file put in its place
    // before the interrupt: the handler leaves both.
    EXPECT_EQ(signalEndingChild([&] {
                  output::OutputFile file;
                  if (output::openOutput(out.c_str(), {}, file) != output::Refusal::None) _exit(3);
                  std::rename(out.c_str(), dir.file("moved.bin").c_str());
                  put(out, "theirs");
                  std::raise(SIGTERM);
              }),
              SIGTERM);
    EXPECT_EQ(contents(out), "theirs");
    EXPECT_TRUE(std::filesystem::exists(dir.file("moved.bin")));

    // A file the run took over (-f), and a new one: removed by the interrupt.
    put(dir.file("old.bin"), "old contents");
    EXPECT_EQ(signalEndingChild([&] {
                  output::OutputFile file;
                  output::OpenRules rules;
                  rules.replace = true;
                  if (output::openOutput(dir.file("old.bin").c_str(), rules, file) != output::Refusal::None ||
                      !output::takeOver(file))
                      _exit(3);
                  std::raise(SIGTERM);
              }),
              SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(dir.file("old.bin")));
    EXPECT_EQ(signalEndingChild([&] {
                  output::OutputFile file;
                  if (output::openOutput(dir.file("new.bin").c_str(), {}, file) != output::Refusal::None) _exit(3);
                  std::raise(SIGTERM);
              }),
              SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.bin")));
}

// A link to nothing: the run creates the file the chain of links names, as
// its own (removed when discarded), and a file already there is refused.
TEST(OutputGuard, LinksToNothingAreFollowedToWhereTheyEnd) {
    test::ScratchDirectory dir;
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_symlink("sub/middle", dir.file("link"));
    std::filesystem::create_symlink("end.bin", dir.file("sub/middle"));
    output::OutputFile file;
    ASSERT_EQ(output::openOutput(dir.file("link").c_str(), {}, file), output::Refusal::None);
    EXPECT_EQ(file.reached, output::Reached::NewFile);
    EXPECT_TRUE(file.owned);
    EXPECT_TRUE(std::filesystem::exists(dir.file("sub/end.bin")));
    output::discardOutput(file);
    EXPECT_FALSE(std::filesystem::exists(dir.file("sub/end.bin")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("sub/middle")));

}

}  // namespace
}  // namespace ploxen
#endif
