// The hints on standard error: each from a small archive that shows the
// mistake, none on sound archives read with the right switches, and
// standard output the same with or without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_data.h"

namespace ploxen {
namespace {

using test::ArchiveBuilder;
using test::Bytes;

Bytes textOf(const std::string& s) { return {s.begin(), s.end()}; }

// The lines of standard error, each checked to be a hint.
std::vector<std::string> hintLines(const test::ProgramResult& result) {
    std::vector<std::string> hints;
    size_t start = 0;
    while (start < result.errors.size()) {
        const size_t end = result.errors.find('\n', start);
        const std::string line = result.errors.substr(start, end - start);
        EXPECT_EQ(line.rfind("ploxen: hint: ", 0), 0u) << line;
        hints.push_back(line.substr(std::min<size_t>(line.size(), 14)));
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
    EXPECT_TRUE(anyContains(run.hints, "try /m3")) << run.hints[0];
    EXPECT_TRUE(anyContains(run.hints, "reszeb.000"));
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
    EXPECT_TRUE(anyContains(run.hints, "try /m1")) << run.result.errors;
    test::writeFile(run.dir.file("resource.000"), Bytes(40, 0));
    run.go({"one.map"});
    EXPECT_TRUE(anyContains(run.hints, "5 of the 7 entries point past the end of the volume (40 bytes)"))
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
        run.go({"/n" + samples + generation + "/" + volume, map.string(), "-1"});
        EXPECT_EQ(run.result.errors, "");
        run.go({"/n" + samples + generation + "/" + volume, map.string(), "2"});
        EXPECT_EQ(run.result.errors, "");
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
    run.go({"/m32", "/h1", "resource.map"});
    EXPECT_EQ(run.result.errors, "");
}

TEST(Hints, EmptyVolumeNameAndTheVolumeTakenAsTheMap) {
    Session run;
    const ArchiveBuilder b = topBitGeneration32();
    test::writeFile(run.dir.file("resource.map"), b.map());
    Bytes volume = b.volume;
    volume.resize(300 * 1024, 0x5A);  // larger than any map
    test::writeFile(run.dir.file("ressci.000"), volume);
    run.go({"/m3", "/n", "ressci.000", "resource.map"});
    EXPECT_TRUE(anyContains(run.hints, "/n names no volume: put the name right after it, with no space"))
        << run.result.errors;
    EXPECT_TRUE(anyContains(run.hints, "'ressci.000' after it was taken as the map"));
    EXPECT_TRUE(anyContains(run.hints, "'ressci.000' does not look like a resource map (it is larger than"));
    // The volume given as the map, on its own.
    run.go({"ressci.000"});
    EXPECT_TRUE(anyContains(run.hints, "does not look like a resource map")) << run.result.errors;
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
    // 0 and other values that select nothing on purpose (0 lists only) get none.
    for (const char* quiet : {"3", "0", "-1", "-7"}) {
        run.go({"resource.map", quiet});
        EXPECT_EQ(run.result.errors, "") << quiet;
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

}  // namespace
}  // namespace ploxen
