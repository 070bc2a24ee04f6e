// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Damaged and hostile archives run through the program: whatever the bytes,
// the run ends normally, lists the whole map, writes only the expected files
// and leaves the archive as it was. Under the sanitizer build the program is
// instrumented too, so any report shows up on its standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_data.h"

namespace ploxen {
namespace {

using test::ArchiveBuilder;
using test::Bytes;

struct HostileCase {
    std::string what;
    Bytes map;
    Bytes volume;
    std::vector<std::string> switches;
    std::set<std::string> saved;  // files expected besides the archive
};

// The listing's own lines: headings, holes, and entry lines cut before the
// extraction report.
std::vector<std::string> listingLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind("  #", 0) == 0) line = line.substr(0, line.find(" Saving..."));
        if (line.rfind("  #", 0) == 0 || line.rfind("Directory", 0) == 0 || line.rfind("Hole!", 0) == 0)
            lines.push_back(line);
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return lines;
}

ArchiveBuilder generation(int format) {
    ArchiveBuilder b;
    b.mapFormat = format;
    b.volumeFormat = format;
    return b;
}

std::vector<HostileCase> hostileCases() {
    std::vector<HostileCase> cases;
    const Bytes text = test::textLikeBytes(4000, 1);

    {  // A sound archive to cut in various places.
        ArchiveBuilder b = generation(1);
        b.addPacked(0x82, 1, test::dclImplode(text, false, 5), 4000);
        b.addStored(0x82, 2, text);
        const Bytes map = b.map();
        cases.push_back({"map cut in its header", Bytes(map.begin(), map.begin() + 4), b.volume, {}, {}});
        cases.push_back({"map cut in a directory", Bytes(map.begin(), map.end() - 3), b.volume, {}, {"1.scr"}});
        cases.push_back({"volume cut in a header", map, Bytes(b.volume.begin(), b.volume.begin() + 5), {}, {"1.scr", "2.scr"}});
        cases.push_back({"volume cut in the packed bytes", map, Bytes(b.volume.begin(), b.volume.begin() + 300), {},
                         {"1.scr", "2.scr"}});
        cases.push_back({"empty volume", map, {}, {}, {"1.scr", "2.scr"}});
        cases.push_back({"volume is a directory", map, {}, {"/nsubdir"}, {}});
    }
    {  // Header without a terminator: 256 descriptors all pointing past the map.
        Bytes map;
        for (int i = 0; i < 256; ++i) {
            map.push_back(static_cast<uint8_t>(0x80 + i % 21));
            map.push_back(0x00);
            map.push_back(static_cast<uint8_t>(i));
        }
        cases.push_back({"header without terminator", map, {}, {}, {"*"}});  // the header reads as entries
    }
    {  // Descriptors out of order: the 16-bit length wraps.
        ArchiveBuilder b = generation(32);
        b.addStored(2, 1, text);
        b.addStored(3, 2, text);
        Bytes map = b.map();
        map[1] = 0xF0;  // the first directory starts far beyond the second
        map[2] = 0x00;
        cases.push_back({"descriptors out of order", map, b.volume, {}, {"2.tex"}});
    }
    {  // Offsets past the end of the volume, in both generations.
        ArchiveBuilder b1 = generation(1);
        b1.directories.push_back({0x82, {{1, 0x1FFFFFE}}, 0});
        cases.push_back({"offset past the volume (1)", b1.map(), Bytes(16, 0x11), {}, {"1.scr"}});
        ArchiveBuilder b32 = generation(32);
        b32.directories.push_back({2, {{1, 0xFFFFFFFF}, {2, 0x80000000}}, 0});
        cases.push_back({"offset past the volume (32)", b32.map(), Bytes(16, 0x11), {}, {"1.scr", "2.scr"}});
    }
    {  // Streams without an end marker, and streams longer than their entry.
        ArchiveBuilder b = generation(32);
        Bytes lzs = test::lzsEncode(text);
        lzs.resize(lzs.size() - 40);
        b.addPacked(2, 1, lzs, 0x100000);
        b.addPacked(2, 2, test::lzsEncode(text), 100);
        Bytes dcl = test::dclImplode(text, true, 6);
        dcl.resize(dcl.size() - 40);
        b.addPacked(2, 3, dcl, 0x100000);
        b.addPacked(2, 4, test::dclImplode(text, false, 4), 100);
        cases.push_back({"LZS without end marker or too long", b.map(), b.volume, {"/p3"}, {"1.scr", "2.scr", "3.scr", "4.scr"}});
        cases.push_back({"DCL without end marker or too long", b.map(), b.volume, {"/p1"}, {"1.scr", "2.scr", "3.scr", "4.scr"}});
    }
    {  // Every dictionary-size byte from 0x80 to 0xFF.
        ArchiveBuilder b = generation(32);
        std::set<std::string> names;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            Bytes packed = test::dclImplode(text, byte % 2 == 1, 4 + byte % 3);
            packed[1] = static_cast<uint8_t>(byte);
            b.addPacked(2, static_cast<uint16_t>(byte), packed, 4000);
            names.insert(std::to_string(byte) + ".scr");
        }
        cases.push_back({"negative dictionary sizes", b.map(), b.volume, {"/p1"}, names});
    }
    {  // Random bytes as map and volume, read as either generation.
        for (uint32_t seed = 0; seed < 6; ++seed) {
            Bytes map = test::randomBytes(40 + seed * 20, seed);
            map[0] = static_cast<uint8_t>(seed % 2 ? 0x82 : 0x02);
            map[3] = 0xFF;  // one directory, ending at a random offset
            cases.push_back({"random archive " + std::to_string(seed), map, test::randomBytes(3000, seed + 100),
                             {"/h"}, {"*"}});
        }
    }
    return cases;
}

TEST(Hostile, ArchivesNeverBreakTheRun) {
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.what);
        const test::ScratchDirectory dir;
        test::writeFile(dir.file("archive.map"), c.map);
        test::writeFile(dir.file("archive.vol"), c.volume);
        std::filesystem::create_directory(dir.file("subdir"));
        test::ProgramOptions options;
        options.workingDirectory = dir.path;
        std::vector<std::string> args = c.switches;
        if (args.empty() || args[0].rfind("/n", 0) != 0) args.insert(args.begin(), "/narchive.vol");

        std::vector<std::string> listOnly = args;
        listOnly.push_back("archive.map");
        const auto listed = test::runProgram(listOnly, options);
        std::vector<std::string> saveAll = listOnly;
        saveAll.push_back("-1");
        const auto saved = test::runProgram(saveAll, options);

        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(saved.status, 0);
        // Standard error holds nothing but a few hints.
        for (const std::string& errors : {listed.errors, saved.errors}) {
            EXPECT_TRUE(std::regex_match(errors, std::regex("(ploxen: hint: [^\n]+\n){0,4}"))) << errors;
        }
        EXPECT_EQ(listingLines(saved.output), listingLines(listed.output));
        EXPECT_EQ(test::readFile(dir.file("archive.map")), c.map);
        EXPECT_EQ(test::readFile(dir.file("archive.vol")), c.volume);

        std::set<std::string> files;
        for (const std::string& name : dir.listing())
            if (name != "archive.map" && name != "archive.vol" && name != "subdir") files.insert(name);
        if (c.saved.count("*")) {
            // Any names, but each a plain "<id>.<ext>" file of this directory.
            for (const std::string& name : files) {
                EXPECT_TRUE(std::filesystem::is_regular_file(dir.file(name))) << name;
                EXPECT_NE(name.find('.'), std::string::npos) << name;
            }
        } else {
            EXPECT_EQ(files, c.saved);
        }
    }
}

TEST(Hostile, MapThatIsADirectory) {
    const test::ScratchDirectory dir;
    std::filesystem::create_directory(dir.file("sub.map"));
    test::ProgramOptions options;
    options.workingDirectory = dir.path;
    const auto result = test::runProgram({"sub.map", "-1"}, options);
    EXPECT_EQ(result.status, test::kStatusNoMap);
    EXPECT_EQ(result.afterBanner, "Can't open map file!\n");
}

}  // namespace
}  // namespace ploxen
