// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_program.h"

namespace ploxen {
namespace {

using test::Bytes;

// The 26-byte generation-1 example: two views, one pic and a 2-byte hole.
const Bytes kExampleMap = {0x80, 0x09, 0x00, 0x81, 0x13, 0x00, 0xFF, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x0A, 0x00, 0x20, 0x16, 0x00, 0x64, 0x00, 0x74, 0xF9, 0x00, 0x00, 0x00};

// The text follows from the bytes of kExampleMap. The view directory runs from 0x09 to 0x13: 10
// bytes, two 5-byte entries. The pic directory runs from 0x13 to 0x1A: 7 bytes, one entry and a
// 2-byte hole. An entry is a 2-byte id and a 3-byte offset, low byte first, and the offset is
// printed doubled: 20 16 00 is 0x1620, shown as 2c40.
const std::string kExampleListing =
    "Directory type 128 (view), offs= 9, len= a (2 entries) :\n"
    "  #    1: id=    0: vol=  0, offs=        0\n"
    "  #    2: id=   10: vol=  0, offs=     2c40\n"
    "\n"
    "Directory type 129 (pic), offs= 13, len= 7 (1 entries) :\n"
    "  #    3: id=  100: vol=  0, offs=    1f2e8\n"
    "Hole! len= 2 bytes\n"
    "\n";

// The default volume name goes with the volume format. The detection line is not part of the
// summary, as it is missing when the map format is given; the tests put it in front.
const std::string kGen1Summary =
    "Using ZEB1 map format, ZEB1 volume format, ZEB1 unpacking mode and no header\nVolume name: resource.000\n";
const std::string kGen32Summary =
    "Using ZEB32 map format, ZEB32 volume format, ZEB32 unpacking mode and no header\nVolume name: reszeb.000\n";

// Appends bytes one by one (GCC 12 warns wrongly on a vector insert of a list).
void append(Bytes& bytes, std::initializer_list<uint8_t> more) {
    for (uint8_t b : more) bytes.push_back(b);
}

// Writes the map into a scratch directory and runs the program there.
test::ProgramResult listMap(const Bytes& map, std::vector<std::string> args, const test::ScratchDirectory& dir) {
    test::writeFile(dir.file("test.map"), map);
    // The map name goes after the options. It is relative, so the program finds it only because it
    // runs in the directory the map was just written to.
    args.push_back("test.map");
    test::ProgramOptions options;
    options.workingDirectory = dir.path;
    return test::runProgram(args, options);
}

TEST(Listing, ExampleMapMatchesByteForByte) {
    const test::ScratchDirectory dir;
    const auto result = listMap(kExampleMap, {}, dir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.afterBanner, "Detected ZEB1 map format...\n" + kGen1Summary + kExampleListing);
    // The map alone: where the volume was looked for goes to standard error.
    EXPECT_EQ(result.errors.rfind("ploxen: hint: no volume was found: 'resource.000' is not there", 0), 0u)
        << result.errors;
}

TEST(Listing, SettingsSummaryAndDetection) {
    struct Case {
        std::vector<std::string> args;
        std::string head;
    };
    // /v3 changes the volume format and with it the default volume name, while the unpacking mode
    // stays ZEB1. /p3 changes the unpacking mode alone. /n with nothing after it leaves the name
    // empty; its substr keeps the first summary line with its newline.
    const Case cases[] = {
        {{"/m1"}, kGen1Summary},  // given format: no detection line
        {{"/h"}, "Detected ZEB1 map format...\n"
                 "Using ZEB1 map format, ZEB1 volume format, ZEB1 unpacking mode and header\n"
                 "Volume name: resource.000\n"},
        {{"/v3"}, "Detected ZEB1 map format...\n"
                  "Using ZEB1 map format, ZEB32 volume format, ZEB32 unpacking mode and no header\n"
                  "Volume name: reszeb.000\n"},
        {{"/p3", "/nother.vol"}, "Detected ZEB1 map format...\n"
                                 "Using ZEB1 map format, ZEB1 volume format, ZEB32 unpacking mode and no header\n"
                                 "Volume name: other.vol\n"},
        {{"/n"}, "Detected ZEB1 map format...\n" + kGen1Summary.substr(0, kGen1Summary.find("Volume")) +
                     "Volume name: \n"},
    };
    for (const Case& c : cases) {
        const test::ScratchDirectory dir;
        const auto result = listMap(kExampleMap, c.args, dir);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.afterBanner, c.head + kExampleListing);
    }
}

TEST(Listing, Generation32IsDetectedFromTopBitClear) {
    test::ArchiveBuilder builder;
    builder.mapFormat = 32;
    // A directory is given as type, entries and the size of the hole after them. Three 3-byte
    // descriptors put the first directory at 9; two 6-byte entries make it 0xc long, so the second
    // starts at 0x15 and is 6 + 5 = 0xb long. Offsets are printed as stored, not doubled as in
    // generation 1.
    builder.directories = {{2, {{12, 0x12345678}, {65535, 0xFFFFFFFF}}, 0}, {30, {{7, 0x10}}, 5}};
    const test::ScratchDirectory dir;
    const auto result = listMap(builder.map(), {}, dir);
    EXPECT_EQ(result.afterBanner, "Detected ZEB32 map format...\n" + kGen32Summary +
                                      "Directory type 2 (script), offs= 9, len= c (2 entries) :\n"
                                      "  #    1: id=   12: vol=  0, offs= 12345678\n"
                                      "  #    2: id=65535: vol=  0, offs= ffffffff\n"
                                      "\n"
                                      "Directory type 30 (unknown), offs= 15, len= b (1 entries) :\n"
                                      "  #    3: id=    7: vol=  0, offs=       10\n"
                                      "Hole! len= 5 bytes\n"
                                      "\n");
}

TEST(Listing, OddHeaders) {
    struct Case {
        const char* what;
        Bytes map;
        std::vector<std::string> args;
        std::string listing;  // after the summary
    };
    // A length is the next descriptor's offset minus its own. 9 - 6 = 3 bytes cannot hold a 5-byte
    // entry, so all of it is a hole, and two equal offsets make the first directory empty. Offset
    // FF FF FF doubles to 1fffffe, which no longer fits in 24 bits. Type 2 has its top bit clear
    // and would be detected as ZEB32 without /m1.
    const Case cases[] = {
        {"only a terminator", {0xFF, 0x34, 0x12}, {}, ""},
        {"3-byte directory",
         {0x82, 0x06, 0x00, 0xFF, 0x09, 0x00, 1, 2, 3},
         {},
         "Directory type 130 (script), offs= 6, len= 3 (0 entries) :\nHole! len= 3 bytes\n\n"},
        {"two descriptors with one offset",
         {0x80, 0x09, 0x00, 0x81, 0x09, 0x00, 0xFF, 0x0E, 0x00, 0x05, 0x00, 0xFF, 0xFF, 0xFF},
         {},
         "Directory type 128 (view), offs= 9, len= 0 (0 entries) :\n\n"
         "Directory type 129 (pic), offs= 9, len= 5 (1 entries) :\n"
         "  #    1: id=    5: vol=  0, offs=  1fffffe\n\n"},
        {"given format wins over a top bit that is clear",
         {0x02, 0x06, 0x00, 0xFF, 0x0B, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00},
         {"/m1"},
         "Directory type 2 (script), offs= 6, len= 5 (1 entries) :\n"
         "  #    1: id=    1: vol=  0, offs=        4\n\n"},
        {"type with no name",
         {0xC8, 0x06, 0x00, 0xFF, 0x0B, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00},
         {"/m1"},
         "Directory type 200 (unknown), offs= 6, len= 5 (1 entries) :\n"
         "  #    1: id=    1: vol=  0, offs=        4\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScratchDirectory dir;
        const auto result = listMap(c.map, c.args, dir);
        EXPECT_EQ(result.status, 0);
        const std::string detection = c.args.empty() ? "Detected ZEB1 map format...\n" : "";
        EXPECT_EQ(result.afterBanner, detection + kGen1Summary + c.listing);
    }
}

TEST(Listing, WrappedLengthReadsOnlyWhatTheMapHolds) {
    // The second descriptor's offset is below the first: the length wraps to
    // 0x10000 - 3 and the walk lists the entries the map holds, then reports
    // the rest as a hole.
    Bytes map = {0x80, 0x0C, 0x00, 0x81, 0x09, 0x00, 0xFF, 0x0C, 0x00, 0x00, 0x00, 0x00};
    // From offset 0x0C on, the map holds these 11 bytes: two full entries and one stray byte, too
    // short for a third.
    append(map, {0x01, 0x00, 0x10, 0x00, 0x00, 0x02, 0x00, 0x20, 0x00, 0x00, 0x09});
    const test::ScratchDirectory dir;
    const auto result = listMap(map, {}, dir);
    EXPECT_EQ(result.status, 0);
    // 9 - 0x0C wraps to 0xfffd, or 65533, and 65533 / 5 gives the 13106 entries in the heading,
    // though only two are there to read. The hole is what those two leave: 65533 - 10 = 65523.
    EXPECT_EQ(result.afterBanner, "Detected ZEB1 map format...\n" + kGen1Summary +
                                      "Directory type 128 (view), offs= c, len= fffd (13106 entries) :\n"
                                      "  #    1: id=    1: vol=  0, offs=       20\n"
                                      "  #    2: id=    2: vol=  0, offs=       40\n"
                                      "Hole! len= 65523 bytes\n"
                                      "\n"
                                      "Directory type 129 (pic), offs= 9, len= 3 (0 entries) :\n"
                                      "Hole! len= 3 bytes\n"
                                      "\n");
}

TEST(Listing, HeaderWithoutTerminator) {
    // 256 descriptors and no terminator: the last one only ends the one
    // before it, and nothing past the table is read as a descriptor.
    Bytes map;
    // 256 descriptors of 3 bytes take 0x300 bytes, so each offset points just past the table.
    for (int i = 0; i < 256; ++i) append(map, {0x80, 0x00, 0x03});  // every offset 0x300
    append(map, {0x81, 0x00, 0x04});                                // never read
    const test::ScratchDirectory dir;
    const auto result = listMap(map, {}, dir);
    std::string expected = "Detected ZEB1 map format...\n" + kGen1Summary;
    // A descriptor is listed only when another one ends it, so 256 of them give 255 directories.
    // Reading the 0x81 one as well would add a directory of 0x400 - 0x300 = 0x100 bytes.
    for (int i = 0; i < 255; ++i) expected += "Directory type 128 (view), offs= 300, len= 0 (0 entries) :\n\n";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.afterBanner, expected);
}

TEST(Listing, MapCutShort) {
    struct Case {
        const char* what;
        Bytes map;
        std::string listing;
    };
    // The heading counts entries from the offsets, not from the bytes present. In the last case
    // 0x10 - 6 is 10 bytes, two entries, but only 7 bytes follow, so one entry is listed and the
    // hole is 10 - 5 = 5. In the case before it the map ends where the directory starts, so all 5
    // bytes are a hole.
    const Case cases[] = {
        {"empty map", {}, ""},
        {"cut inside the first descriptor", {0x80, 0x09}, ""},
        {"cut inside the second descriptor", {0x80, 0x09, 0x00, 0x81}, ""},
        {"cut before the terminator",
         {0x80, 0x06, 0x00, 0x81, 0x0B, 0x00},
         "Directory type 128 (view), offs= 6, len= 5 (1 entries) :\nHole! len= 5 bytes\n\n"},
        {"cut inside an entry",
         {0x80, 0x06, 0x00, 0xFF, 0x10, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00},
         "Directory type 128 (view), offs= 6, len= a (2 entries) :\n"
         "  #    1: id=    1: vol=  0, offs=        4\n"
         "Hole! len= 5 bytes\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScratchDirectory dir;
        const auto result = listMap(c.map, {}, dir);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.afterBanner, "Detected ZEB1 map format...\n" + kGen1Summary + c.listing);
    }
}

TEST(Listing, DumpIndexSelectsByRunningEntryNumber) {
    // With no volume each selected entry reports that the volume is missing.
    const std::string missing = " Saving... Can't open volume!";
    struct Case {
        std::string index;
        std::vector<int> selected;
    };
    // Numbers run on across directories, so 3 is the pic entry, the first of its directory. -1
    // selects all entries; 0, -2, a number past the last and text that is no number select none,
    // and the run still succeeds.
    const Case cases[] = {
        {"3", {3}}, {"2", {2}}, {"-1", {1, 2, 3}}, {"0", {}}, {"-2", {}}, {"4", {}}, {"abc", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const test::ScratchDirectory dir;
        const auto result = listMap(kExampleMap, {}, dir);
        test::ProgramOptions options;
        options.workingDirectory = dir.path;
        const auto selected = test::runProgram({"test.map", c.index}, options);
        std::string expected = result.afterBanner;
        for (int n : c.selected) {
            const std::string marker = "  #    " + std::to_string(n) + ":";
            // The marker is searched for again for each number, so text inserted into earlier
            // lines does no harm. Its fixed spaces suit one-digit numbers.
            const size_t lineEnd = expected.find('\n', expected.find(marker));
            expected.insert(lineEnd, missing);
        }
        EXPECT_EQ(selected.status, 0);
        EXPECT_EQ(selected.afterBanner, expected);
        // An entry whose volume cannot be opened must leave no output file behind.
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"test.map"});
    }
}

}  // namespace
}  // namespace ploxen
