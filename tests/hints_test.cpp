// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The hints on standard error: each from a small archive that shows the
// mistake, none on sound archives read with the right switches, and
// standard output the same with or without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "programs/ploxen/hints.h"
#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_data.h"

namespace ploxen {
namespace {

using test::ArchiveBuilder;
using test::Bytes;

Bytes textOf(const std::string& s) { return {s.begin(), s.end()}; }

// A hinted command starts with the program as it was run: the tests run
// it by its path (which emulators may show in their own way), so a
// command's first word, checked to name the program, reads "ploxen" here.
std::string withProgramAsPloxen(std::string hint) {
    const std::string lead = "read clean as: ";
    const size_t at = hint.find(lead);
    const size_t switches = at == std::string::npos ? at : hint.find(" /m", at);
    if (switches == std::string::npos) return hint;
    const std::string program = hint.substr(at + lead.size(), switches - at - lead.size());
    const std::string name = std::filesystem::path(program).filename().string();
    EXPECT_TRUE(name == "ploxen" || name == "ploxen.exe" || name == "ploxen.exe\"" || name == "ploxen'")
        << program;
    return hint.replace(at + lead.size(), program.size(), "ploxen");
}

// The lines of standard error, each checked to be a hint.
std::vector<std::string> hintLines(const test::ProgramResult& result) {
    std::vector<std::string> hints;
    size_t start = 0;
    while (start < result.errors.size()) {
        const size_t end = result.errors.find('\n', start);
        const std::string line = result.errors.substr(start, end - start);
        EXPECT_EQ(line.rfind("ploxen: hint: ", 0), 0u) << line;
        hints.push_back(withProgramAsPloxen(line.substr(std::min<size_t>(line.size(), 14))));
        start = end == std::string::npos ? result.errors.size() : end + 1;
    }
    return hints;
}

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// A generation-32 archive whose type bytes have the top bit set, as some
// real ones do: detection takes it for generation 1.
ArchiveBuilder topBitGeneration32() {
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    for (uint16_t id = 0; id < 7; ++id) {
        const Bytes data = test::textLikeBytes(400 + id * 50u, id);
        b.addSmaller(static_cast<uint8_t>(0x80 + id % 3), id, data, test::lzsEncode(data));
    }
    return b;
}

struct Session {
    test::ScratchDirectory dir;
    test::ProgramResult result;
    std::vector<std::string> hints;

    void go(const std::vector<std::string>& args) {
        test::ProgramOptions options;
        options.workingDirectory = dir.path;
        result = test::runProgram(args, options);
        hints = hintLines(result);
    }
};

TEST(Hints, WrongMapFormatNamesTheOtherSwitch) {
    Session run;
    const ArchiveBuilder b = topBitGeneration32();
    test::writeFile(run.dir.file("resource.map"), b.map());
    test::writeFile(run.dir.file("reszeb.000"), b.volume);
    run.go({"resource.map"});
    ASSERT_EQ(run.hints.size(), 1u) << run.result.errors;
    EXPECT_TRUE(anyContains(run.hints, "read clean as: ploxen /m3/v3/p3 /nreszeb.000 resource.map")) << run.hints[0];
    EXPECT_EQ(run.result.output.find("hint"), std::string::npos);
    // Read the right way, it is a sound archive: no hint at all.
    run.go({"/m3", "resource.map", "-1"});
    EXPECT_EQ(run.result.errors, "");
    EXPECT_EQ(run.result.output.find("Unp:"), std::string::npos);

    // The other way round, and a map whose entries mostly point past the
    // end of its volume.
    ArchiveBuilder one;
    for (uint16_t id = 0; id < 7; ++id) one.addStored(0x82, id, Bytes(10, 1));  // 35 bytes of entries
    test::writeFile(run.dir.file("one.map"), one.map());
    test::writeFile(run.dir.file("resource.000"), one.volume);
    run.go({"/m3", "one.map"});
    EXPECT_TRUE(anyContains(run.hints, "read clean as: ploxen /m1/v1/p1 /nresource.000 one.map")) << run.result.errors;
    // A volume that holds too little under every setting: said, with no switch to try.
    std::filesystem::remove(run.dir.file("reszeb.000"));
    test::writeFile(run.dir.file("resource.000"), Bytes(40, 0));
    run.go({"one.map"});
    ASSERT_EQ(run.hints.size(), 1u) << run.result.errors;
    EXPECT_TRUE(anyContains(run.hints, "the volume 'resource.000' ends at byte 40: 2 of the 7 entries checked lie "
                                       "inside it and read clean, and the map points up to byte 120: the volume is "
                                       "cut short or belongs to another archive"))
        << run.result.errors;
    EXPECT_FALSE(anyContains(run.hints, "ploxen /"));
    test::writeFile(run.dir.file("resource.000"), Bytes());
    run.go({"one.map"});
    EXPECT_TRUE(anyContains(run.hints, "the volume 'resource.000' is empty: does /n name the right file?"))
        << run.result.errors;
}

TEST(Hints, SoundArchivesGetNone) {
    const std::string samples = std::string(PLOXEN_SOURCE_DIR) + "/samples/";
    for (const char* generation : {"gen1", "gen32"}) {
        SCOPED_TRACE(generation);
        test::ProgramOptions options;
        options.workingDirectory = samples + generation;
        EXPECT_EQ(test::runProgram({"resource.map"}, options).errors, "");
        Session run;
        const std::string volume = std::string(generation) == "gen1" ? "resource.000" : "reszeb.000";
        const std::filesystem::path map = std::filesystem::relative(samples + generation + "/resource.map", run.dir.path);
        // Under wine the source folder's POSIX path has no path relative to
        // a Windows scratch folder (the map would be given as ''): the
        // native builds run the rest.
        if (map.empty()) continue;
        run.go({"/n" + samples + generation + "/" + volume, map.string(), "-1"});
        EXPECT_EQ(run.result.errors, "");
        Session another;
        another.go({"/n" + samples + generation + "/" + volume,
                    std::filesystem::relative(samples + generation + "/resource.map", another.dir.path).string(), "2"});
        EXPECT_EQ(another.result.errors, "");
    }
}

TEST(Hints, MapPathTakenAsSwitches) {
    Session run;
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.addStored(2, 1, textOf("x"));
    test::writeFile(run.dir.file("resource.map"), b.map());
    const std::string absolute = std::filesystem::absolute(run.dir.file("resource.map")).generic_string();
    if (absolute[0] != '/') GTEST_SKIP() << "absolute paths here do not start with /";
    run.go({absolute});
    EXPECT_EQ(run.result.status, test::kStatusNoMap);
    ASSERT_EQ(run.hints.size(), 1u) << run.result.errors;
    EXPECT_TRUE(anyContains(run.hints, "was read as switches, because it starts with /"));
    EXPECT_TRUE(anyContains(run.hints, "(here: resource.map)"));
    // Switches that merely hold a stray value draw no such hint.
    test::writeFile(run.dir.file("reszeb.000"), b.volume);
    run.go({"/m32", "/h1", "resource.map"});
    EXPECT_EQ(run.result.errors, "");
}

TEST(Hints, EmptyVolumeNameAndTheVolumeTakenAsTheMap) {
    Session run;
    const ArchiveBuilder b = topBitGeneration32();
    test::writeFile(run.dir.file("resource.map"), b.map());
    Bytes volume = b.volume;
    volume.resize(300 * 1024, 0x5A);  // larger than any map
    test::writeFile(run.dir.file("data.000"), volume);
    run.go({"/m3", "/n", "data.000", "resource.map"});
    EXPECT_TRUE(anyContains(run.hints, "/n names no volume: put the name right after it, with no space"))
        << run.result.errors;
    EXPECT_TRUE(anyContains(run.hints, "'data.000' after it was taken as the map"));
    EXPECT_TRUE(anyContains(run.hints, "'data.000' does not look like a resource map (it is larger than"));
    // The volume given as the map, on its own.
    run.go({"data.000"});
    EXPECT_TRUE(anyContains(run.hints, "does not look like a resource map")) << run.result.errors;
    // An empty map is said to be empty, not to lack an end marker.
    test::writeFile(run.dir.file("empty.map"), {});
    run.go({"empty.map"});
    EXPECT_TRUE(anyContains(run.hints, "the map 'empty.map' is empty: is it the right file?")) << run.result.errors;
    // A map with no end to its directory table.
    test::writeFile(run.dir.file("cut.map"), {0x82, 0x09, 0x00, 0x83});
    run.go({"cut.map"});
    EXPECT_TRUE(anyContains(run.hints, "its directory table has no end marker")) << run.result.errors;
}

TEST(Hints, DumpIndexThatSavesNothing) {
    Session run;
    ArchiveBuilder b;
    for (uint16_t id = 0; id < 3; ++id) b.addStored(0x82, id, textOf("abc"));
    test::writeFile(run.dir.file("resource.map"), b.map());
    test::writeFile(run.dir.file("resource.000"), b.volume);
    struct Case {
        const char* index;
        const char* hint;
    };
    const Case cases[] = {
        {"abc", "'abc' is not an entry number, so nothing was saved: give a number from 1 to 3, or -1 for every entry"},
        {"4", "entry 4 is past the last entry, so nothing was saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        run.go({"resource.map", c.index});
        ASSERT_EQ(run.hints.size(), 1u) << run.result.errors;
        EXPECT_TRUE(anyContains(run.hints, c.hint)) << run.hints[0];
    }
    // 0 and other values that select nothing on purpose (0 lists only) get
    // none, each in a folder of its own (saving over earlier files draws one).
    for (const char* quiet : {"3", "0", "-1", "-7"}) {
        Session fresh;
        test::writeFile(fresh.dir.file("resource.map"), b.map());
        test::writeFile(fresh.dir.file("resource.000"), b.volume);
        fresh.go({"resource.map", quiet});
        EXPECT_EQ(fresh.result.errors, "") << quiet;
    }
}

TEST(Hints, EntriesThatWereNotSaved) {
    Session run;
    ArchiveBuilder b;
    for (uint16_t id = 0; id < 3; ++id) b.addStored(0x82, id, textOf("abc"));
    test::writeFile(run.dir.file("resource.map"), b.map());
    run.go({"resource.map", "-1"});  // no volume here
    EXPECT_TRUE(anyContains(run.hints, "3 entries were not saved: the volume 'resource.000' could not be opened; it "
                                       "is looked up in the current folder, not beside the map"))
        << run.result.errors;
    test::writeFile(run.dir.file("resource.000"), b.volume);
    std::filesystem::create_directory(run.dir.file("1.scr"));  // an output that can't be written
    run.go({"resource.map", "-1"});
    ASSERT_EQ(run.hints.size(), 1u) << run.result.errors;
    EXPECT_TRUE(anyContains(run.hints, "1 entry was not saved: output error"));
}

// An archive of generation 32 whose packed entries are of one format.
ArchiveBuilder packedGeneration32(bool dcl) {
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    for (uint16_t id = 0; id < 6; ++id) {
        const Bytes data = test::textLikeBytes(3000 + id * 100u, 40 + id);
        b.addPacked(2, id, dcl ? test::dclImplode(data, id % 2 == 1, 6) : test::lzsEncode(data),
                    static_cast<uint32_t>(data.size()));
    }
    b.addStored(2, 9, textOf("stored"));
    return b;
}

TEST(Hints, WrongUnpackingModeNamesTheOtherSwitch) {
    struct Case {
        bool dcl;
        const char* mode;
        const char* hint;  // empty: none
    };
    const Case cases[] = {
        {false, "/p1", "read clean as: ploxen /m3/v3/p3 /nreszeb.000 resource.map -1"},
        {true, "/p3", "read clean as: ploxen /m3/v3/p1 /nreszeb.000 resource.map -1"},
        {false, "/p3", ""},
        {true, "/p1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dcl ? "DCL" : "LZS") + " read with " + c.mode);
        Session run;
        const ArchiveBuilder b = packedGeneration32(c.dcl);
        test::writeFile(run.dir.file("resource.map"), b.map());
        test::writeFile(run.dir.file("reszeb.000"), b.volume);
        run.go({"/m3", c.mode, "resource.map", "-1"});
        EXPECT_EQ(run.result.status, 0);
        if (*c.hint == '\0') {
            EXPECT_EQ(run.result.errors, "");
        } else {
            EXPECT_TRUE(anyContains(run.hints, c.hint)) << run.result.errors;
        }
    }
    // The generation-32 archive with top-bit type bytes, read the right way.
    Session run;
    const ArchiveBuilder b = topBitGeneration32();
    test::writeFile(run.dir.file("resource.map"), b.map());
    test::writeFile(run.dir.file("reszeb.000"), b.volume);
    run.go({"/m3", "resource.map", "-1"});
    EXPECT_EQ(run.result.errors, "");
}

TEST(Hints, WrongVolumeFormatNamesTheOtherSwitch) {
    struct Case {
        int generation;
        std::vector<std::string> switches;
        const char* hint;  // empty: none
    };
    const Case cases[] = {
        {1, {"/v3"}, "5 of 5 entries checked and 0 of 0 unpacked read clean as: ploxen /m1/v1/p1 /nresource.000 "
                     "resource.map -1"},
        {32, {"/m3", "/v1"}, "5 of 5 entries checked and 0 of 0 unpacked read clean as: ploxen /m3/v3/p3 "
                             "/nresource.000 resource.map -1"},
        {1, {}, ""},
        {32, {"/m3"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.generation) + (c.switches.empty() ? "" : " " + c.switches.back()));
        Session run;
        ArchiveBuilder b;
        b.mapFormat = c.generation;
        b.volumeFormat = c.generation;
        for (uint16_t id = 0; id < 5; ++id) b.addStored(0x82, id, test::textLikeBytes(40, id));
        test::writeFile(run.dir.file("resource.map"), b.map());
        test::writeFile(run.dir.file("resource.000"), b.volume);
        std::vector<std::string> args = c.switches;
        args.insert(args.end(), {"/nresource.000", "resource.map", "-1"});
        run.go(args);
        if (*c.hint == '\0') {
            EXPECT_EQ(run.result.errors, "");
        } else {
            // The files saved under the wrong format are said to be no good,
            // then the command.
            ASSERT_EQ(run.hints.size(), 2u) << run.result.errors;
            EXPECT_EQ(run.hints[0], "5 of the files this run saved did not read clean under its settings: run the "
                                    "command below in an empty folder, or remove them first");
            EXPECT_EQ(run.hints[1], c.hint);
        }
    }
}

TEST(Hints, FilesThatWereThereBeforeAreCounted) {
    Session run;
    ArchiveBuilder b;
    for (uint16_t id = 0; id < 5; ++id) b.addStored(0x82, id, textOf("abc"));
    // The same name twice in one run: 3.trn under types 21 and 148.
    b.addStored(21, 3, textOf("first"));
    b.addStored(148, 3, textOf("second"));
    test::writeFile(run.dir.file("resource.map"), b.map());
    test::writeFile(run.dir.file("resource.000"), b.volume);
    run.go({"resource.map", "-1"});
    EXPECT_EQ(run.result.errors, "");  // the run's own name written twice is no replaced file
    run.go({"resource.map", "-1"});
    ASSERT_EQ(run.hints.size(), 1u) << run.result.errors;
    EXPECT_EQ(run.hints[0], "6 files that were in this folder before the run were replaced (0.scr, 1.scr, 2.scr "
                            "and 3 more): files of an earlier run are replaced as they should be; to keep files of "
                            "your own, save into an empty folder");
    run.go({"resource.map", "2"});
    EXPECT_TRUE(anyContains(run.hints, "1 file that was in this folder before the run was replaced (1.scr)"))
        << run.result.errors;
}

// A file that is plainly no map is said before the listing, so that the
// run can be stopped at once.
TEST(Hints, NoMapIsSaidBeforeTheListing) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs a POSIX shell to merge the two streams";
#else
    Session run;
    ArchiveBuilder b;
    b.addStored(0x82, 0, textOf("abc"));
    Bytes volume = b.volume;
    volume.resize(300 * 1024, 0x02);  // larger than any map
    test::writeFile(run.dir.file("resource.000"), volume);
    test::ProgramOptions shell;
    shell.workingDirectory = run.dir.path;
    shell.hostProgram = true;
    test::runExecutable("/bin/sh", {"-c", test::shellCommandFor(PLOXEN_EXE) + " resource.000 > both 2>&1"}, shell);
    const Bytes both = test::readFile(run.dir.file("both"));
    const std::string text(both.begin(), both.end());
    const size_t hint = text.find("ploxen: hint: 'resource.000' does not look like a resource map");
    ASSERT_NE(hint, std::string::npos) << text.substr(0, 300);
    EXPECT_LT(hint, text.find("Directory type"));
    const size_t said = text.find("does not look like");
    EXPECT_EQ(text.find("does not look like", said + 1), std::string::npos);  // said once
#endif
}

TEST(Hints, HelpWhereNewcomersLookForIt) {
    Session run;
    for (const char* word : {"--help", "-h", "-?", "help", "--version", "/?"}) {
        SCOPED_TRACE(word);
        run.go({word});
        EXPECT_EQ(run.result.status, test::kStatusNoMap);
        EXPECT_NE(run.result.output.find("Can't open map file!\n"), std::string::npos);
        EXPECT_TRUE(anyContains(run.hints, "ploxen takes no help switch; its usage: ploxen [switches] <map> "
                                           "[dump_index]"))
            << run.result.errors;
        EXPECT_TRUE(anyContains(run.hints, "/p1 or /p3 unpack packed entries as DCL (implode) or LZS"));
        EXPECT_TRUE(anyContains(run.hints, "-1 saves every entry"));
    }
    // A file of that name is a map to try, not a call for help.
    test::writeFile(run.dir.file("help"), textOf("not a map"));
    run.go({"help"});
    EXPECT_FALSE(anyContains(run.hints, "no help switch")) << run.result.errors;
}

TEST(Hints, MapFirstAndTheVolumeBesideIt) {
    Session run;
    ArchiveBuilder b;
    for (uint16_t id = 0; id < 3; ++id) b.addStored(0x82, id, textOf("abc"));
    test::writeFile(run.dir.file("resource.map"), b.map());
    run.go({"-1", "resource.map"});
    EXPECT_EQ(run.result.status, test::kStatusNoMap);
    EXPECT_TRUE(anyContains(run.hints, "'-1' was taken as the map and 'resource.map' as the entry number: the map "
                                       "comes first (ploxen resource.map -1)"))
        << run.result.errors;
    // The volume beside the map, the map given from another folder.
    std::filesystem::create_directory(run.dir.file("game"));
    test::writeFile(run.dir.file("game/resource.map"), b.map());
    test::writeFile(run.dir.file("game/resource.000"), b.volume);
    run.go({"game/resource.map"});
    // The volume's path names its folder as the map's path does.
    const std::string beside = "game/resource.000";
    // One file that may be the volume is named once.
    EXPECT_TRUE(anyContains(run.hints, "the volume 'resource.000' could not be opened; '" + beside +
                                           "' reads as the volume: "))
        << run.result.errors;
    EXPECT_TRUE(anyContains(run.hints, "read clean as: ploxen /m1/v1/p1 /n" + beside + " game/resource.map"))
        << run.result.errors;
    // A path the shell must be given quoted.
    std::filesystem::create_directory(run.dir.file("my game"));
    test::writeFile(run.dir.file("my game/resource.map"), b.map());
    test::writeFile(run.dir.file("my game/resource.000"), b.volume);
    run.go({"my game/resource.map", "2"});
    const std::string spaced = "my game/resource.000";
#if defined(_WIN32)
    const std::string expected = "ploxen /m1/v1/p1 \"/n" + spaced + "\" \"my game/resource.map\" 2";
#else
    const std::string expected = "ploxen /m1/v1/p1 '/n" + spaced + "' 'my game/resource.map' 2";
#endif
    EXPECT_TRUE(anyContains(run.hints, expected)) << run.result.errors;
    run.go({"/ngame/resource.000", "game/resource.map"});
    EXPECT_EQ(run.result.errors, "");
}

// The command a hint prints, as arguments (the tests' paths need no quotes).
std::vector<std::string> commandIn(const std::vector<std::string>& hints) {
    for (const std::string& hint : hints) {
        const size_t at = hint.find("read clean as: ploxen ");
        if (at == std::string::npos) continue;
        std::vector<std::string> args;
        size_t start = at + 22;
        while (start < hint.size()) {
            const size_t end = std::min(hint.find(' ', start), hint.size());
            args.push_back(hint.substr(start, end - start));
            start = end + 1;
        }
        return args;
    }
    return {};
}

// Every wrong combination of switches on every fixture: following the
// printed command reaches a clean read at once, and that run proposes
// nothing; no hint ever proposes the settings just left.
TEST(Hints, FollowingTheCommandReadsCleanAndProposesNothingBack) {
    struct Fixture {
        const char* name;
        ArchiveBuilder archive;
        const char* volume;
        bool damaged;
    } fixtures[] = {
        {"generation 32 with top-bit types", topBitGeneration32(), "reszeb.000", false},
        {"generation 32, LZS", packedGeneration32(false), "reszeb.000", false},
        {"generation 32, DCL", packedGeneration32(true), "data.000", false},
        {"generation 32, half its volume", packedGeneration32(false), "reszeb.000", true},
    };
    fixtures[3].archive.volume.resize(fixtures[3].archive.volume.size() / 2);
    // Every combination of /m, /v and /p (each absent, 1 or 3), and the map
    // named as the volume.
    std::vector<std::vector<std::string>> switchSets;
    for (const char* m : {"", "/m1", "/m3"})
        for (const char* v : {"", "/v1", "/v3"})
            for (const char* p : {"", "/p1", "/p3"}) {
                const std::string group = std::string(m) + v + p;
                switchSets.push_back(group.empty() ? std::vector<std::string>{} : std::vector<std::string>{group});
            }
    switchSets.push_back({"/nresource.map"});
    for (const Fixture& f : fixtures) {
        Session run;
        test::writeFile(run.dir.file("resource.map"), f.archive.map());
        test::writeFile(run.dir.file(f.volume), f.archive.volume);
        // Each run saves into a folder holding only the archive, so that
        // none says anything of files it replaced.
        const auto clear = [&] {
            for (const std::string& name : run.dir.listing())
                if (name != "resource.map" && name != f.volume) std::filesystem::remove(run.dir.file(name));
        };
        for (const std::vector<std::string>& switches : switchSets) {
            SCOPED_TRACE(std::string(f.name) + ", " + (switches.empty() ? "no switch" : switches[0]));
            std::vector<std::string> args = switches;
            args.insert(args.end(), {"resource.map", "-1"});
            clear();
            run.go(args);
            const std::vector<std::string> command = commandIn(run.hints);
            if (command.empty()) {
                // No command: the switches read it clean and nothing is said,
                // or nothing reads clean and no hint names a switch.
                EXPECT_FALSE(anyContains(run.hints, "try /")) << run.result.errors;
                if (!f.damaged) {
                    EXPECT_EQ(run.result.errors, "");
                }
                continue;
            }
            clear();
            run.go(command);
            if (f.damaged) {
                // A cut volume read as well as it can be: it is said to be
                // cut, and nothing more is proposed.
                EXPECT_TRUE(commandIn(run.hints).empty()) << run.result.errors;
                EXPECT_TRUE(anyContains(run.hints, "lie inside it and read clean")) << run.result.errors;
            } else {
                EXPECT_EQ(run.result.errors, "") << "after: ploxen " << command[0] << " " << command[1];
            }
        }
    }
}

TEST(Hints, CommandLineMistakesAndFilesThatCantBeOpened) {
    Session run;
    const ArchiveBuilder b = topBitGeneration32();
    test::writeFile(run.dir.file("resource.map"), b.map());
    test::writeFile(run.dir.file("reszeb.000"), b.volume);
    // Switches written with a dash or none: after the map they work with a slash.
    run.go({"resource.map", "-m3"});
    EXPECT_TRUE(anyContains(run.hints, "switches start with /: try /m3 for '-m3'")) << run.result.errors;
    run.go({"p3", "resource.map"});
    EXPECT_TRUE(anyContains(run.hints, "switches start with /: try /p3 for 'p3'")) << run.result.errors;
    run.go({"resource.map", "-nreszeb.000", "-h"});
    EXPECT_TRUE(anyContains(run.hints, "try /nreszeb.000 for '-nreszeb.000'")) << run.result.errors;
    EXPECT_TRUE(anyContains(run.hints, "try /h for '-h'")) << run.result.errors;
    // A dash and digits is the dump index.
    run.go({"/m3", "resource.map", "-1"});
    EXPECT_EQ(run.result.errors, "");
    // A map that can't be opened: its path and the system's reason.
    run.go({"missing.map"});
    EXPECT_EQ(run.result.status, test::kStatusNoMap);
    EXPECT_TRUE(anyContains(run.hints, "the map 'missing.map' could not be opened: ")) << run.result.errors;
    std::filesystem::create_directory(run.dir.file("folder"));
    run.go({"folder"});
    EXPECT_TRUE(anyContains(run.hints, "the map 'folder' could not be opened: it is a folder")) << run.result.errors;
    // The map named again as the volume: said first.
    run.go({"/m3", "/nresource.map", "resource.map"});
    ASSERT_FALSE(run.hints.empty());
    EXPECT_EQ(run.hints[0], "the map and the volume are one file ('resource.map'): /n names the volume, the other "
                            "file of the archive");
    EXPECT_TRUE(anyContains(run.hints, "read clean as: ploxen /m3/v3/p3 /nreszeb.000 resource.map"))
        << run.result.errors;
}

}  // namespace
}  // namespace ploxen

namespace ploxen {
namespace {

TEST(Hints, ArgumentsAreQuotedForEachShell) {
    struct Case {
        Shell shell;
        std::string argument;
        std::string quoted;
    } cases[] = {
        {Shell::Posix, "resource.map", "resource.map"},
        {Shell::Posix, "my game/resource.map", "'my game/resource.map'"},
        {Shell::Posix, "it's", "'it'\\''s'"},
        {Shell::Posix, "$HOME;rm", "'$HOME;rm'"},
        {Shell::Posix, "", "''"},
        {Shell::Cmd, "C:\\games\\resource.map", "C:\\games\\resource.map"},
        {Shell::Cmd, "my game\\resource.map", "\"my game\\resource.map\""},
        {Shell::Cmd, "/nC:\\my game\\", "\"/nC:\\my game\\\\\""},
        {Shell::Cmd, "a&b", "\"a&b\""},
        {Shell::Cmd, "(x)", "\"(x)\""},
        {Shell::Cmd, "", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quotedForShell(c.argument, c.shell), c.quoted) << c.argument;
}

// One packed entry read with the wrong unpacking mode is enough for the
// judgement; the command it gives starts with the program as it was typed
// and pastes through the shell, in an empty folder, to a clean run.
TEST(Hints, OneEntryReadWrongGivesACommandThatPastes) {
#if defined(_WIN32)
    GTEST_SKIP() << "the pasted command runs through /bin/sh";
#endif
    if (!test::kAddressSpaceLimits) GTEST_SKIP() << "the pasted command runs the program natively, not emulated";
    const Bytes data = test::textLikeBytes(70000, 5);
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.addPacked(2, 7, test::dclImplode(data, false, 6), static_cast<uint32_t>(data.size()));
    b.addStored(3, 8, textOf("stored"));
    Session run;
    std::filesystem::create_directory(run.dir.file("game"));
    std::filesystem::create_directory(run.dir.file("out"));
    test::writeFile(run.dir.file("game/resource.map"), b.map());
    test::writeFile(run.dir.file("game/reszeb.000"), b.volume);
    test::ProgramOptions shell;
    shell.hostProgram = true;
    shell.workingDirectory = run.dir.path;
    const test::ProgramResult first = test::runExecutable(
        "/bin/sh", {"-c", test::shellCommandFor(PLOXEN_EXE) + " /ngame/reszeb.000 game/resource.map -1"}, shell);
    const std::vector<std::string> lines = hintLines(first);
    ASSERT_EQ(lines.size(), 2u) << first.errors;
    EXPECT_EQ(lines[0], "1 of the files this run saved did not read clean under its settings: run the command below "
                        "in an empty folder, or remove them first");
    const std::string lead = "read clean as: ";
    const std::string& hint = first.errors.substr(first.errors.find('\n') + 1);
    ASSERT_NE(hint.find(lead), std::string::npos) << hint;
    std::string command = hint.substr(hint.find(lead) + lead.size());
    command.pop_back();  // its line end
    // The program as the shell gave it, quoted where it must be.
    const std::string program = std::filesystem::absolute(PLOXEN_EXE).string();
    EXPECT_EQ(command, quotedForShell(program, Shell::Posix) + " /m3/v3/p1 /ngame/reszeb.000 game/resource.map -1");
    // Pasted as printed, from the folder the first run was in, saving into
    // an empty one.
    const test::ProgramResult second =
        test::runExecutable("/bin/sh", {"-c", "cd out && " + command.replace(command.find("/ngame"), 6, "/n../game")
                                                  .replace(command.find(" game/"), 6, " ../game/")},
                            shell);
    EXPECT_EQ(second.errors, "");
    char name[kOutputFileNameSize];
    outputFileName(7, 2, name, sizeof name);
    EXPECT_EQ(test::readFile(run.dir.file(std::string("out/") + name)), data);
}

}  // namespace
}  // namespace ploxen

namespace ploxen {
namespace {

// A sound run costs nothing for its hints: it opens the map, the volume and
// the files it saves, and lists no folder. So does a listing with no /v or
// /p, which opens no output either.
TEST(Hints, SoundRunsOpenOnlyTheArchiveAndWhatTheySave) {
#if !defined(PLOXEN_OPEN_LOG_LIBRARY)
    GTEST_SKIP() << "the files a run opens are logged natively on Linux only";
#else
    const std::string samples = std::string(PLOXEN_SOURCE_DIR) + "/samples/";
    for (const auto& [sample, volume] : {std::pair{"gen1", "resource.000"}, std::pair{"gen32", "reszeb.000"}}) {
        for (const bool save : {false, true}) {
            SCOPED_TRACE(std::string(sample) + (save ? " -1" : " listing"));
            Session run;
            // Paths from the run's folder: a map's path may not start with /.
            const auto here = [&](const std::string& path) {
                return std::filesystem::relative(path, run.dir.path).generic_string();
            };
            const std::string map = here(samples + sample + "/resource.map");
            const std::string volumePath = here(samples + sample + "/" + volume);
            const std::string log = std::filesystem::absolute(run.dir.file("opened.log")).string();
            test::ProgramOptions options;
            options.workingDirectory = run.dir.path;
            options.environment = {"LD_PRELOAD=" PLOXEN_OPEN_LOG_LIBRARY, "PLOXEN_OPEN_LOG=" + log};
            std::vector<std::string> args = {"/n" + volumePath, map};
            if (save) args.push_back("-1");
            run.result = test::runProgram(args, options);
            EXPECT_EQ(run.result.errors, "");
            const Bytes logged = test::readFile(log);
            std::string lines(logged.begin(), logged.end());
            std::set<std::string> opened;
            for (size_t start = 0; start < lines.size();) {
                const size_t end = lines.find('\n', start);
                opened.insert(lines.substr(start, end - start));
                start = end + 1;
            }
            std::set<std::string> expected = {"open " + map, "open " + volumePath};
            if (save)
                for (const std::string& name : run.dir.listing())
                    if (name != "opened.log") expected.insert("open " + name);
            EXPECT_EQ(opened, expected);
        }
    }
#endif
}

}  // namespace
}  // namespace ploxen

namespace ploxen {
namespace {

// Slips on the command line get the whole command written right, and that
// command, run as printed, reads the archive with nothing more to say.
TEST(Hints, CommandLineSlipsGetTheWholeCommand) {
    Session run;
    const ArchiveBuilder b = topBitGeneration32();
    test::writeFile(run.dir.file("resource.map"), b.map());
    test::writeFile(run.dir.file("reszeb.000"), b.volume);
    struct Case {
        std::vector<std::string> args;
        const char* said;
        const char* command;  // after the program
    } cases[] = {
        {{"-m3/v3/p3", "resource.map"}, "try /m3/v3/p3 for '-m3/v3/p3'", "/m3/v3/p3 resource.map"},
        {{"--m3", "resource.map", "-1"}, "try /m3 for '--m3'", "/m3 resource.map -1"},
        {{"resource.map", "m3/p3", "-h"}, "try /m3/p3 for 'm3/p3'; try /h for '-h'", "resource.map /m3/p3 /h"},
        {{"/m3", "/n", "reszeb.000", "resource.map"}, "/n names no volume", "/m3 /nreszeb.000 resource.map"},
        {{"data.000", "2"}, "'data.000' reads as the volume of 'resource.map'", "/m3/v3/p3 /ndata.000 resource.map 2"},
    };
    // A volume larger than any map, given as the map.
    Bytes large = b.volume;
    large.resize(300 * 1024, 0x5A);
    test::writeFile(run.dir.file("data.000"), large);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        run.go(c.args);
        std::string hint;
        for (const std::string& line : run.hints)
            if (line.find(c.said) != std::string::npos) hint = line;
        ASSERT_FALSE(hint.empty()) << run.result.errors;
        const std::string tail = std::string(" ") + c.command;
        ASSERT_GE(hint.size(), tail.size());
        EXPECT_EQ(hint.substr(hint.size() - tail.size()), tail) << hint;
        std::vector<std::string> args;
        for (size_t start = 1; start < tail.size();) {
            const size_t end = std::min(tail.find(' ', start), tail.size());
            args.push_back(tail.substr(start, end - start));
            start = end + 1;
        }
        for (const std::string& name : run.dir.listing())
            if (name != "resource.map" && name != "reszeb.000" && name != "data.000")
                std::filesystem::remove(run.dir.file(name));
        run.go(args);
        EXPECT_EQ(run.result.errors, "") << "after: " << c.command;
    }
}

}  // namespace
}  // namespace ploxen

namespace ploxen {
namespace {

// A listing reads no volume bytes, so a wrong /v or /p shows nowhere in
// it: given explicitly, they are judged, and a wrong one gets the command.
TEST(Hints, AListingGivenAVolumeFormatOrUnpackingIsJudged) {
    Session run;
    const ArchiveBuilder b = packedGeneration32(false);
    test::writeFile(run.dir.file("resource.map"), b.map());
    test::writeFile(run.dir.file("reszeb.000"), b.volume);
    for (const char* wrong : {"/v1", "/p1"}) {
        run.go({wrong, "resource.map"});
        EXPECT_TRUE(anyContains(run.hints, "read clean as: ploxen /m3/v3/p3 /nreszeb.000 resource.map"))
            << wrong << ": " << run.result.errors;
    }
    run.go({"/v3", "/p3", "resource.map"});
    EXPECT_EQ(run.result.errors, "");
}

}  // namespace
}  // namespace ploxen
