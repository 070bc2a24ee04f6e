// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/ploxen/command_line.h"
#include "tests/support/archive_builder.h"
#include "tests/support/run_program.h"

namespace ploxen {
namespace {

// Tests the command line at two levels. The first tests call parseCommandLine or parseDumpIndex
// in-process and compare the resulting settings and the printed warnings; the CommandLineRun tests
// start the program through runProgram and compare its exit status and output. Arguments that
// begin with a slash are switch groups, the first other argument is the map path, and later ones
// set the dump index.
struct ParseCase {
    std::vector<const char*> args;
    int32_t mapFormat, volumeFormat, unpackingMode, headerFlag;
    const char* volumeName;  // nullptr: not set
    const char* warnings;    // everything printed
};

// Expected ahead of the open error in MapThatCannotBeOpened, because switches are parsed before
// the map is opened.
const std::string kSwitch = "CMDLINE: Strange switch specified, ignored...\n";
const std::string kMap = "CMDLINE: Strange map format specified, ignored...\n";

TEST(CommandLine, SwitchGroups) {
    // Digit 3 is stored as 32, and a bad value puts the setting back to 0, so /m1 followed by /mx
    // ends at 0. An unknown letter warns but lets the group go on (/x/h still sets h), while an
    // empty switch ends it (//h does not). /n takes the whole rest of the argument, slashes
    // included, so /h/nA/m1 names the volume A/m1 and leaves the map format at 0.
    const ParseCase cases[] = {
        {{"/m1/v3/p1/h"}, 1, 32, 1, 1, nullptr, ""},
        {{"/m1", "/v3", "/p1", "/h"}, 1, 32, 1, 1, nullptr, ""},
        {{"/M3/H"}, 32, 0, 0, 1, nullptr, ""},
        {{"/m32"}, 32, 0, 0, 0, nullptr, ""},
        {{"/h1"}, 0, 0, 0, 1, nullptr, ""},
        {{"/m2"}, 0, 0, 0, 0, nullptr, "CMDLINE: Strange map format specified, ignored...\n"},
        {{"/m"}, 0, 0, 0, 0, nullptr, "CMDLINE: Strange map format specified, ignored...\n"},
        {{"/p9"}, 0, 0, 0, 0, nullptr, "CMDLINE: Strange decompressor specified, ignored...\n"},
        {{"/v"}, 0, 0, 0, 0, nullptr, "CMDLINE: Strange volume format specified, ignored...\n"},
        {{"/m1", "/mx"}, 0, 0, 0, 0, nullptr, "CMDLINE: Strange map format specified, ignored...\n"},
        {{"/m1/m"}, 0, 0, 0, 0, nullptr, "CMDLINE: Strange map format specified, ignored...\n"},
        {{"/x"}, 0, 0, 0, 0, nullptr, "CMDLINE: Strange switch specified, ignored...\n"},
        {{"/x/h"}, 0, 0, 0, 1, nullptr, "CMDLINE: Strange switch specified, ignored...\n"},
        {{"/"}, 0, 0, 0, 0, nullptr, "CMDLINE: Strange switch specified, ignored...\n"},
        {{"/h/"}, 0, 0, 0, 1, nullptr, "CMDLINE: Strange switch specified, ignored...\n"},
        {{"//h"}, 0, 0, 0, 0, nullptr, "CMDLINE: Strange switch specified, ignored...\n"},
        {{"/hx/m3"}, 0, 0, 0, 1, nullptr, ""},  // text after a switch ends the group quietly
        {{"/nvol/res.000"}, 0, 0, 0, 0, "vol/res.000", ""},
        {{"/h/nA/m1"}, 0, 0, 0, 1, "A/m1", ""},
        {{"/n"}, 0, 0, 0, 0, "", ""},
        {{"/N"}, 0, 0, 0, 0, "", ""},
    };
    for (const ParseCase& c : cases) {
        // Parsing starts after argv[0], so a program name has to fill that slot.
        std::vector<const char*> argv = {"ploxen"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.front());
        RunSettings settings;
        // Capture has to start before the parse and is ended by GetCapturedStdout, so the warnings
        // of one case do not leak into the next.
        testing::internal::CaptureStdout();
        parseCommandLine(static_cast<int>(argv.size()), argv.data(), settings);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.warnings);
        EXPECT_EQ(static_cast<int32_t>(settings.mapFormat), c.mapFormat);
        EXPECT_EQ(static_cast<int32_t>(settings.volumeFormat), c.volumeFormat);
        EXPECT_EQ(static_cast<int32_t>(settings.unpackingMode), c.unpackingMode);
        EXPECT_EQ(settings.headerFlag, c.headerFlag);
        // Null and empty differ: without /n the name stays null, while a bare /n sets an empty
        // string.
        if (c.volumeName == nullptr)
            EXPECT_EQ(settings.volumeName, nullptr);
        else
            EXPECT_STREQ(settings.volumeName, c.volumeName);
        // None of these cases has a positional argument, so a path here would mean that a switch
        // was taken for one.
        EXPECT_EQ(settings.mapPath, nullptr);
    }
}

TEST(CommandLine, PositionalArguments) {
    struct Case {
        std::vector<const char*> args;
        const char* mapPath;
        int32_t dumpIndex;
    };
    // Position decides the meaning, not the look of the text: "5" in front is a path, and
    // "resource.map" after it is an index that reads as 0. A further index replaces the earlier
    // one (2, then 5, gives 5). Reading skips leading blanks, accepts a sign and stops at the
    // first non-digit, so "  +12xyz" gives 12. A leading minus does not make a switch.
    const Case cases[] = {
        {{"resource.map"}, "resource.map", 0},
        {{"resource.map", "3"}, "resource.map", 3},
        {{"resource.map", "-1"}, "resource.map", -1},
        {{"resource.map", "abc"}, "resource.map", 0},
        {{"resource.map", "2", "5"}, "resource.map", 5},
        {{"5", "resource.map"}, "5", 0},
        {{"", "7"}, "", 7},
        {{"-3", "x"}, "-3", 0},
        {{"a.map", "  +12xyz"}, "a.map", 12},
        {{"a.map", "/h", "4"}, "a.map", 4},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"ploxen"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunSettings settings;
        parseCommandLine(static_cast<int>(argv.size()), argv.data(), settings);
        // An empty argument still counts as the path, so the pointer must be set even when the
        // text is "".
        ASSERT_NE(settings.mapPath, nullptr);
        EXPECT_STREQ(settings.mapPath, c.mapPath);
        EXPECT_EQ(settings.dumpIndex, c.dumpIndex);
    }
}

TEST(CommandLine, DumpIndexBeyondThirtyTwoBitsIsClamped) {
    EXPECT_EQ(parseDumpIndex("2147483647"), INT32_MAX);
    // One above the largest int32_t, the first value that has to be clamped.
    EXPECT_EQ(parseDumpIndex("2147483648"), INT32_MAX);
    EXPECT_EQ(parseDumpIndex("4294967295"), INT32_MAX);  // never wraps to -1
    EXPECT_EQ(parseDumpIndex("99999999999999999999999"), INT32_MAX);
    EXPECT_EQ(parseDumpIndex("-2147483648"), INT32_MIN);
    EXPECT_EQ(parseDumpIndex("-4294967297"), INT32_MIN);  // never wraps to -1
    // A sign without digits reads as 0, like other text that holds no number.
    EXPECT_EQ(parseDumpIndex("-"), 0);
    EXPECT_EQ(parseDumpIndex("\t\n 42"), 42);
}

using test::runProgram;

TEST(CommandLineRun, NoArgumentsPrintsUsage) {
    const auto result = runProgram({});
    EXPECT_EQ(result.status, test::kStatusUsage);
    EXPECT_EQ(result.output.find("ploxen "), 0u);  // the banner names the tool
    EXPECT_EQ(result.afterBanner,
              "Usage: ploxen [/p1|3][/m1|3][/v1|3][/h][/nVolumeFile] <resource.map> [dump_index]\n"
              "Where:\n  /p - select decompress mode\n  /m - select map format\n"
              "  /v - select volume format\n  /h - enable zeb type header\n  /n - specify volume name\n");
    // The usage text is expected in the normal output, with nothing in the error output.
    EXPECT_EQ(result.errors, "");
}

TEST(CommandLineRun, MapThatCannotBeOpened) {
    // Starts out empty, so missing.map cannot exist in it, and serves as the working directory of
    // the runs below.
    const test::ScratchDirectory dir;
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // Switches without a map path still get as far as opening the map, so they end with the no-map
    // status and not with the usage text.
    const Case cases[] = {
        {{"/h", "/m1"}, "Can't open map file!\n"},
        {{""}, "Can't open map file!\n"},
        {{"/x", "missing.map"}, kSwitch + "Can't open map file!\n"},
        {{"."}, "Can't open map file!\n"},  // a directory is not a map
    };
    for (const Case& c : cases) {
        test::ProgramOptions options;
        options.workingDirectory = dir.path;
        const auto result = runProgram(c.args, options);
        EXPECT_EQ(result.status, test::kStatusNoMap);
        EXPECT_EQ(result.afterBanner, c.expected);
    }
    // A failed run must not leave files behind in its working directory.
    EXPECT_TRUE(dir.listing().empty());
}

// A wildcard reaches the program expanded: by the shell on POSIX systems
// (the program itself takes "*.map" as a name), by the program's start-up
// code on Windows, where no shell does it.
TEST(CommandLineRun, WildcardsAreExpandedBeforeTheRun) {
    const test::ScratchDirectory dir;
    // A single match keeps the expanded command line to one argument; a second file name would be
    // parsed as the dump index.
    test::writeFile(dir.file("only.map"), {0xFF, 0x03, 0x00});
    test::ProgramOptions options;
    options.workingDirectory = dir.path;
    const auto result = runProgram({"*.map"}, options);
#if defined(_WIN32)
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.afterBanner.find("Detected ZEB1 map format...\n"), 0u) << result.afterBanner;
#else
    // The pattern arrives unexpanded, and no file has the literal name *.map.
    EXPECT_EQ(result.status, test::kStatusNoMap);
#endif
}

}  // namespace
}  // namespace ploxen
