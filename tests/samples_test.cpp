// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/archive_builder.h"
#include "tests/support/run_program.h"

namespace ploxen {
namespace {

// The shipped samples are exactly what make_samples writes, so they can be
// regenerated with it and never drift from the encoders.
TEST(Samples, ShippedArchivesMatchTheGenerator) {
    const test::ScratchDirectory dir;
    ASSERT_EQ(test::runExecutable(PLOXEN_MAKE_SAMPLES, {dir.path}).status, 0);
    for (const char* name : {"gen1/resource.map", "gen1/resource.000", "gen32/resource.map", "gen32/reszeb.000"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::readFile(dir.file(name)), test::readFile(std::string(PLOXEN_SOURCE_DIR) + "/samples/" + name));
    }
}

// Every sample entry saves without a decoder message.
TEST(Samples, EveryEntrySavesCleanly) {
    const std::string samples = std::string(PLOXEN_SOURCE_DIR) + "/samples/";
    for (const char* generation : {"gen1", "gen32"}) {
        SCOPED_TRACE(generation);
        const test::ScratchDirectory dir;
        test::ProgramOptions options;
        options.workingDirectory = dir.path;
        const std::string volume = std::string(generation) == "gen1" ? "resource.000" : "reszeb.000";
        // A map path may not start with "/", so it is given relative to the
        // run's directory, or where none exists (another drive) with its
        // drive letter.
        const std::filesystem::path mapPath = samples + generation + "/resource.map";
        std::string map = std::filesystem::relative(mapPath, dir.path).string();
        if (map.empty()) map = std::filesystem::absolute(mapPath).string();
        const auto result = test::runProgram({"/n" + samples + generation + "/" + volume, map, "-1"}, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output.find("Unp:"), std::string::npos) << result.output;
        EXPECT_EQ(dir.listing().size(), std::string(generation) == "gen1" ? 6u : 5u);
    }
}

}  // namespace
}  // namespace ploxen
