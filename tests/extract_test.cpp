// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#endif

#include <algorithm>
#include <cstdlib>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/loop_device.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_data.h"

namespace ploxen {
namespace {

using test::ArchiveBuilder;
using test::Bytes;

Bytes textOf(const std::string& s) { return {s.begin(), s.end()}; }

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string hex(size_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", value);
    return text;
}

// An archive written into a scratch directory, with the program run there.
struct Workspace {
    test::ScratchDirectory dir;
    std::string mapName = "test.map";
    std::string volumeName = "test.vol";

    void write(const ArchiveBuilder& builder) {
        test::writeFile(dir.file(mapName), builder.map());
        test::writeFile(dir.file(volumeName), builder.volume);
    }

    test::ProgramResult run(std::vector<std::string> switches, const std::string& dumpIndex,
                            test::ProgramOptions options = {}) {
        switches.push_back("/n" + volumeName);
        switches.push_back(mapName);
        switches.push_back(dumpIndex);
        options.workingDirectory = dir.path;
        return test::runProgram(switches, options);
    }

    Bytes saved(const std::string& name) const { return test::readFile(dir.file(name)); }
};

// The lines of the listing that belong to entries, in order.
std::vector<std::string> entryLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        if (line.rfind("  #", 0) == 0 || line.rfind(" ->", 0) == 0 || line.rfind(" ***", 0) == 0)
            lines.push_back(line);
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return lines;
}

std::string entryLine(int number, int id, uint32_t offset) {
    char text[96];
    std::snprintf(text, sizeof text, "  #%5d: id=%5d: vol= %2d, offs= %8x", number, id, 0, offset);
    return text;
}

TEST(Extract, Generation1StoredCopiedAndDclEntries) {
    const Bytes stored = test::randomBytes(1000, 1);
    const Bytes longer = test::randomBytes(700, 2);
    const Bytes plain = test::textLikeBytes(20000, 3);
    const Bytes coded = test::textLikeBytes(5000, 4);
    const Bytes plainPacked = test::dclImplode(plain, false, 6);
    const Bytes codedPacked = test::dclImplode(coded, true, 4);
    ArchiveBuilder b;
    b.addStored(0x82, 1, stored);
    b.add(0x82, 2, 700, 500, longer);  // packed larger: the first 500 bytes are saved
    b.addPacked(0x83, 1, plainPacked, 20000);
    b.addPacked(0x83, 2, codedPacked, 5000);
    Workspace w;
    w.write(b);
    const auto result = w.run({}, "-1");
    EXPECT_EQ(result.status, 0);
    const auto& entries = b.directories;
    EXPECT_EQ(entryLines(result.output),
              (std::vector<std::string>{
                  entryLine(1, 1, entries[0].entries[0].volumeOffset) + " Saving... -> Saved ok! (3e8->3e8)",
                  entryLine(2, 2, entries[0].entries[1].volumeOffset) + " Saving... -> Saved ok! (2bc->1f4)",
                  entryLine(3, 1, entries[1].entries[0].volumeOffset) + " Saving... -> Saved ok! (" +
                      hex(plainPacked.size()) + "->4e20)",
                  entryLine(4, 2, entries[1].entries[1].volumeOffset) + " Saving... -> Saved ok! (" +
                      hex(codedPacked.size()) + "->1388)",
              }));
    EXPECT_EQ(w.saved("1.scr"), stored);
    EXPECT_EQ(w.saved("2.scr"), Bytes(longer.begin(), longer.begin() + 500));
    EXPECT_EQ(w.saved("1.tex"), plain);
    EXPECT_EQ(w.saved("2.tex"), coded);
}

TEST(Extract, Generation32LzsEntriesAndOneByNumber) {
    const Bytes script = test::textLikeBytes(100000, 5);
    const Bytes repetitive = test::repetitiveBytes(300000, 6);
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.addPacked(2, 10, test::lzsEncode(script), 100000);
    b.addPacked(2, 11, test::lzsEncode(repetitive), 300000);
    b.addStored(15, 12, textOf("stored"));
    Workspace w;
    w.volumeName = "reszeb.000";
    w.write(b);
    auto result = w.run({}, "2");
    EXPECT_EQ(w.dir.listing(), (std::vector<std::string>{"11.scr", "reszeb.000", "test.map"}));
    EXPECT_EQ(w.saved("11.scr"), repetitive);
    result = w.run({}, "-1");
    EXPECT_EQ(w.saved("10.scr"), script);
    EXPECT_EQ(w.saved("12.msg"), textOf("stored"));
    EXPECT_EQ(result.afterBanner.find("LZSUnp"), std::string::npos);
}

TEST(Extract, UnpackingModeChoosesTheDecoderNotTheEntry) {
    // A generation-32 archive holding a DCL stream: /p1 picks the DCL decoder.
    const Bytes data = test::textLikeBytes(3000, 7);
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.addPacked(3, 5, test::dclImplode(data, false, 5), 3000);
    Workspace w;
    w.write(b);
    w.run({"/p1"}, "1");
    EXPECT_EQ(w.saved("5.tex"), data);
    // Read with the LZS decoder instead, the same bytes decode to something
    // else, and the file still holds exactly the unpacked size.
    w.run({}, "1");
    const Bytes misread = w.saved("5.tex");
    EXPECT_EQ(misread.size(), 3000u);
    EXPECT_NE(misread, data);
}

TEST(Extract, TypeHeaders) {
    const Bytes view = {0x80, 0x80, 0x00, 0x00, 0x40, 0x01, 0xC8, 0x00, 0x05, 0x00, 0x06, 0x00, 0x00,
                        0x01, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
    const Bytes pic = {0x81, 0x81, 0x00, 0x00};
    struct Case {
        uint8_t type;
        const char* name;
        Bytes header;
    };
    const Case cases[] = {
        {0, "7.v56", view},     {128, "7.v56", view},  {1, "7.p56", pic},        {129, "7.p56", pic},
        {2, "7.scr", {0x82, 0}}, {130, "7.scr", {0x82, 0}}, {148, "7.trn", {0x94, 0}}, {27, "7.zzz", {0x9B, 0}},
        {60, "7.x3c", {0xBC, 0}},
    };
    const Bytes data = textOf("payload");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveBuilder b;
        b.addStored(c.type, 7, data);
        b.addStored(c.type, 8, {});  // unpacked size 0: the header alone
        Workspace w;
        w.write(b);
        w.run({"/m1", "/h"}, "-1");
        EXPECT_EQ(w.saved(c.name), concat(c.header, data));
        std::string emptyName = c.name;
        emptyName[0] = '8';
        EXPECT_EQ(w.saved(emptyName), c.header);
        // Without /h the same entries hold the data alone, or nothing.
        w.run({"/m1"}, "-1");
        EXPECT_EQ(w.saved(c.name), data);
        EXPECT_EQ(w.saved(emptyName), Bytes{});
    }
}

TEST(Extract, LineEndAndEndOfFileBytesAreSavedUnchanged) {
    // Bytes that a text-mode file would change: line feeds, carriage returns
    // and the old end-of-file mark, stored and packed.
    constexpr std::array<uint8_t, 7> kPattern = {0x0A, 0x0D, 0x1A, 0x0D, 0x0A, 0x0A, 'x'};
    Bytes data;
    for (size_t i = 0; i < 3000; ++i) data.push_back(kPattern[i % kPattern.size()] ^ (i % 11 == 0 ? 0x10 : 0));
    ArchiveBuilder b;
    b.addStored(0x82, 1, data);
    b.addPacked(0x83, 2, test::dclImplode(data, true, 5), static_cast<uint32_t>(data.size()));
    Workspace w;
    w.write(b);
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header);
        w.run(header ? std::vector<std::string>{"/h"} : std::vector<std::string>{}, "-1");
        EXPECT_EQ(w.saved("1.scr"), header ? concat({0x82, 0}, data) : data);
        EXPECT_EQ(w.saved("2.tex"), header ? concat({0x83, 0}, data) : data);
    }
}

TEST(Extract, EntriesPastTwoGigabytesOfASparseVolume) {
    const Bytes low = test::randomBytes(64, 3);
    const Bytes high = test::textLikeBytes(3000, 4);
    const Bytes highPacked = test::lzsEncode(high);
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.directories.push_back({2, {{1, 0x80000010u}, {2, 0xFFFFF000u}}, 0});
    Workspace w;
    test::writeFile(w.dir.file(w.mapName), b.map());
    const Bytes lowRecord = concat(test::volumeHeader(32, 64, 64), low);
    const Bytes highRecord = concat(test::volumeHeader(32, static_cast<uint32_t>(highPacked.size()), 3000), highPacked);
    {
        const std::string path = w.dir.file(w.volumeName);
        test::writeFile(path, {});
        std::filesystem::resize_file(path, 0xFFFFF000u);  // a hole, where the file system has them
        std::fstream volume(path, std::ios::binary | std::ios::in | std::ios::out);
        volume.seekp(std::streamoff{0x80000010});
        volume.write(reinterpret_cast<const char*>(lowRecord.data()), static_cast<std::streamsize>(lowRecord.size()));
        volume.seekp(std::streamoff{0xFFFFF000u});
        volume.write(reinterpret_cast<const char*>(highRecord.data()), static_cast<std::streamsize>(highRecord.size()));
        ASSERT_TRUE(volume.good());
    }
    const auto result = w.run({}, "-1");
    const auto lines = entryLines(result.output);
    ASSERT_EQ(lines.size(), 2u) << result.output;
    EXPECT_EQ(lines[0], entryLine(1, 1, 0x80000010u) + " Saving... -> Saved ok! (40->40)");
    EXPECT_EQ(lines[1], entryLine(2, 2, 0xFFFFF000u) + " Saving... -> Saved ok! (" + hex(highPacked.size()) + "->bb8)");
    EXPECT_EQ(w.saved("1.scr"), low);
    EXPECT_EQ(w.saved("2.scr"), high);
}

TEST(Extract, DecoderErrorsStillSaveTheFullSize) {
    ArchiveBuilder b;
    // "ab", then a copy that reaches too far back, in a 10-byte entry.
    b.addPacked(0x82, 1, {0x00, 0x04, 0xC2, 0x88, 0x7D, 0xA1, 0x17, 0xF0, 0x0F}, 10);
    // A stream longer than its entry: cut at the unpacked size.
    b.addPacked(0x82, 2, test::dclImplode(textOf("abcabcabcabcabcabc"), false, 4), 12);
    Workspace w;
    w.write(b);
    const auto result = w.run({"/h"}, "-1");
    const auto lines = entryLines(result.output);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], entryLine(1, 1, 0) + " Saving...PKWDCLUnp: Dictionary underflow");
    EXPECT_EQ(lines[1], " -> Saved ok! (9->a)");
    EXPECT_TRUE(lines[2].ends_with(" Saving...PKWDCLUnp: Output overflow"));
    EXPECT_EQ(w.saved("1.scr"), (Bytes{0x82, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(w.saved("2.scr"), concat({0x82, 0}, textOf("abcabcabcabc")));
}

TEST(Extract, DamagedVolumes) {
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.addStored(2, 1, test::randomBytes(64, 9));
    b.directories[0].entries.push_back({2, 0x7FFFFFF0});  // far beyond the end
    const Bytes full = b.volume;
    struct Case {
        const char* what;
        size_t keep;  // bytes of the volume kept
        std::string entry1, entry2;
        Bytes saved1;
    };
    const Case cases[] = {
        {"whole volume", full.size(), " -> Saved ok! (40->40)", " -> Saved ok! (0->0)",
         Bytes(full.begin() + 13, full.end())},
        {"cut inside the packed bytes", 13 + 20, " -> Saved ok! (40->40)", " -> Saved ok! (0->0)",
         concat(Bytes(full.begin() + 13, full.begin() + 33), Bytes(44, 0))},
        {"cut inside the header", 7, " -> Saved ok! (40->0)", " -> Saved ok! (0->0)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace w;
        test::writeFile(w.dir.file(w.mapName), b.map());
        test::writeFile(w.dir.file(w.volumeName), Bytes(full.begin(), full.begin() + static_cast<long>(c.keep)));
        const auto result = w.run({}, "-1");
        EXPECT_EQ(result.status, 0);
        const auto lines = entryLines(result.output);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], entryLine(1, 1, 0) + " Saving..." + c.entry1);
        EXPECT_EQ(lines[1], entryLine(2, 2, 0x7FFFFFF0) + " Saving..." + c.entry2);
        EXPECT_EQ(w.saved("1.scr"), c.saved1);
        EXPECT_EQ(w.saved("2.scr"), Bytes{});
    }
}

TEST(Extract, OutputErrorAndSameNames) {
    ArchiveBuilder b;
    b.addStored(0x82, 1, textOf("first"));
    b.addStored(0x82, 2, textOf("second"));
    b.addStored(0x94, 3, textOf("xlate"));
    b.addStored(21, 3, textOf("translation"));  // same name as the one before: the later wins
    Workspace w;
    w.write(b);
    std::filesystem::create_directory(w.dir.file("1.scr"));  // cannot be created as a file
    const auto result = w.run({"/m1"}, "-1");
    const auto lines = entryLines(result.output);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].ends_with(" Saving... Output error!"));
    EXPECT_TRUE(lines[1].ends_with(" Saving... -> Saved ok! (6->6)"));
    EXPECT_TRUE(lines[2].ends_with(" Saving... -> Saved ok! (5->5)"));
    EXPECT_TRUE(lines[3].ends_with(" Saving... -> Saved ok! (b->b)"));
    EXPECT_TRUE(std::filesystem::is_directory(w.dir.file("1.scr")));
    EXPECT_EQ(w.saved("2.scr"), textOf("second"));
    EXPECT_EQ(w.saved("3.trn"), textOf("translation"));
    EXPECT_EQ(w.dir.listing(), (std::vector<std::string>{"1.scr", "2.scr", "3.trn", "test.map", "test.vol"}));
}

TEST(Extract, EveryEntryOfALargeArchive) {
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    std::vector<Bytes> contents;
    for (int i = 0; i < 600; ++i) {
        contents.push_back(test::textLikeBytes(static_cast<size_t>(300 + i * 3), static_cast<uint32_t>(i)));
        const Bytes packed = test::lzsEncode(contents.back());
        ASSERT_LT(packed.size(), contents.back().size());
        if (i % 2)
            b.addPacked(static_cast<uint8_t>(i % 3), static_cast<uint16_t>(i), packed,
                        static_cast<uint32_t>(contents.back().size()));
        else
            b.addStored(static_cast<uint8_t>(i % 3), static_cast<uint16_t>(i), contents.back());
    }
    Workspace w;
    w.write(b);
    const auto result = w.run({}, "-1");
    EXPECT_EQ(entryLines(result.output).size(), 600u);
    const char* extensions[] = {"v56", "p56", "scr"};
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(w.saved(std::to_string(i) + "." + extensions[i % 3]), contents[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(w.dir.listing().size(), 602u);
}

bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

TEST(Extract, MemoryErrorWhenABufferCannotBeObtained) {
    if (!test::kAddressSpaceLimits) GTEST_SKIP() << "needs an address space limit for the child";
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.add(2, 1, 0xF0000000u, 0x10u, {});  // claims packed bytes the volume does not hold: costs nothing
    b.add(2, 2, 0x10u, 0xF0000000u, {});  // the output buffer fails
    b.addStored(2, 3, textOf("fine"));
    Workspace w;
    w.write(b);
    test::ProgramOptions options;
    if (builtWithAddressSanitizer())
        options.environment = {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=512"};
    else
        options.addressSpaceLimit = 512ul << 20;
    const auto result = w.run({}, "-1", options);
    EXPECT_EQ(result.status, 0);
    const auto lines = entryLines(result.output);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].ends_with(" Saving... -> Saved ok! (f0000000->10)")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" Saving...")) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"( \*\*\* Mem error \(s=0x[0-9a-f]+,d=\(nil\), sl=10 dl=f0000000\))")))
        << lines[2];
    EXPECT_TRUE(lines[3].ends_with(" Saving... -> Saved ok! (4->4)"));
    // The 16 bytes the volume holds after the first header are those of the next record.
    EXPECT_EQ(w.saved("1.scr"), Bytes(b.volume.begin() + 13, b.volume.begin() + 29));
    EXPECT_EQ(w.dir.listing(), (std::vector<std::string>{"1.scr", "3.scr", "test.map", "test.vol"}));
}

// The disk space a file really occupies, holes left out, where the system
// tells (POSIX st_blocks; Wine reports a file's size as its space on disk).
bool allocatedBytes(const std::string& path, uint64_t& bytes) {
#if defined(_WIN32)
    (void)path;
    (void)bytes;
    return false;
#else
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return false;
    bytes = static_cast<uint64_t>(status.st_blocks) * 512;
    return true;
#endif
}

TEST(Extract, HeaderClaimingGigabytesCostsOnlyTheBytesHeld) {
    // 45 bytes in all: a 12-byte map and a 33-byte volume whose one header
    // claims 4 GiB of packed and unpacked bytes, followed by 20 zero bytes.
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.add(2, 1, 0xFFFFFFF0u, 0xFFFFFFFFu, Bytes(20, 0));
    Workspace w;
    w.write(b);
    ASSERT_EQ(b.map().size() + b.volume.size(), 45u);
    const auto result = w.run({}, "-1");
    const auto lines = entryLines(result.output);
    ASSERT_EQ(lines.size(), 2u) << result.output;
    if (sizeof(void*) < 8) {
        // A 32-bit address space cannot hold the entry: the memory error line,
        // and no file.
        EXPECT_TRUE(lines[1].starts_with(" *** Mem error (s=")) << lines[1];
        EXPECT_TRUE(lines[1].ends_with(", sl=fffffff0 dl=ffffffff)")) << lines[1];
        EXPECT_FALSE(std::filesystem::exists(w.dir.file("1.scr")));
        return;
    }
    if (lines[1].starts_with(" *** Mem error")) GTEST_SKIP() << "4 GiB of address space could not be reserved";
    // 20 zero bytes are 17 zero literals of 9 bits; the 18th runs past the end.
    EXPECT_EQ(lines[0], entryLine(1, 1, 0) + " Saving...LZSUnp: Unexpected end of packed data");
    EXPECT_EQ(lines[1], " -> Saved ok! (fffffff0->ffffffff)");
    const std::string saved = w.dir.file("1.scr");
    EXPECT_EQ(std::filesystem::file_size(saved), 0xFFFFFFFFu);
    if (uint64_t used = 0; allocatedBytes(saved, used)) {
        EXPECT_LT(used, 64u << 10);
    }
#if !defined(_WIN32)
    // Everything past the first block is a hole, which reads as zeros.
    const int fd = open(saved.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(lseek(fd, 4096, SEEK_DATA), -1);
    uint8_t head[4096];
    EXPECT_EQ(pread(fd, head, sizeof head, 0), static_cast<ssize_t>(sizeof head));
    EXPECT_EQ(Bytes(head, head + sizeof head), Bytes(sizeof head, 0));
    close(fd);
#endif
}

TEST(Extract, WrongVolumeFormatWritesOnlyWhatEachEntryReads) {
    // A generation-1 archive read with /v3: every header is misread, and the
    // sizes come out as arbitrary 32-bit numbers.
    ArchiveBuilder b;
    for (int i = 0; i < 300; ++i) {
        const Bytes data = test::textLikeBytes(static_cast<size_t>(200 + 7 * i), static_cast<uint32_t>(i));
        b.addSmaller(static_cast<uint8_t>(0x80 + i % 3), static_cast<uint16_t>(i), data,
                     test::dclImplode(data, i % 2 == 1, 5));
    }
    Workspace w;
    w.write(b);
    const auto result = w.run({"/v3"}, "-1");
    EXPECT_EQ(result.status, 0);
    const auto lines = entryLines(result.output);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("  #"); }),
              300);
    // What each entry may cost on disk: the bytes it reads from the volume,
    // as a copy or, unpacked, times the largest LZS expansion (a 4-bit
    // length group adds 15 bytes), rounded to whole blocks.
    const char* extensions[] = {"v56", "p56", "scr"};
    uint64_t allowed = 0;
    uint64_t used = 0;
    for (int i = 0; i < 300; ++i) {
        const uint32_t offset = b.directories[static_cast<size_t>(i % 3)].entries[static_cast<size_t>(i / 3)].volumeOffset;
        uint8_t header[13] = {};
        for (size_t k = 0; k < 13 && offset + k < b.volume.size(); ++k) header[k] = b.volume[offset + k];
        const uint32_t packed = core::readLe32(header + 3);
        const uint32_t unpacked = core::readLe32(header + 7);
        const uint64_t held = b.volume.size() > offset + 13u ? b.volume.size() - offset - 13 : 0;
        const uint64_t read = std::min<uint64_t>({held, packed, packed >= unpacked ? unpacked : packed});
        const uint64_t produced = std::min<uint64_t>(unpacked, packed >= unpacked ? read : read * 32);
        allowed += (produced + 4095) / 4096 * 4096 + 4096;
        const std::string name = w.dir.file(std::to_string(i) + "." + extensions[i % 3]);
        ASSERT_EQ(std::filesystem::file_size(name), unpacked) << name;
        uint64_t bytes = 0;
        if (!allocatedBytes(name, bytes)) GTEST_SKIP() << "disk space of a file not known here";
        used += bytes;
    }
    EXPECT_LE(used, allowed);
    EXPECT_LT(used, 64u << 20);
}


TEST(Extract, VolumeOnABlockDeviceSavesWhatARegularFileSaves) {
#if defined(_WIN32)
    GTEST_SKIP() << "loop devices are a Linux feature";
#else
    // Stored, LZS-packed and an entry near the device's end whose header
    // claims more packed bytes than the device holds.
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.addStored(2, 1, test::randomBytes(3000, 11));
    const Bytes text = test::textLikeBytes(20000, 12);
    b.addPacked(2, 2, test::lzsEncode(text), 20000);
    b.volume.resize(64 * 1024 - 40, 0);
    b.add(2, 3, 0x100000u, 0x200000u, test::randomBytes(27, 13));
    ASSERT_EQ(b.volume.size(), 64u * 1024);  // a whole number of sectors, as a device has
    Workspace file;
    file.write(b);
    const auto fromFile = file.run({}, "-1");

    test::LoopDevice device(file.dir.file(file.volumeName));
    if (device.path.empty()) GTEST_SKIP() << "no loop device could be attached (needs root and losetup)";
    Workspace onDevice;
    onDevice.volumeName = device.path;
    test::writeFile(onDevice.dir.file(onDevice.mapName), b.map());
    const auto fromDevice = onDevice.run({}, "-1");
    EXPECT_EQ(entryLines(fromDevice.output), entryLines(fromFile.output));
    EXPECT_EQ(onDevice.saved("1.scr"), file.saved("1.scr"));
    EXPECT_EQ(onDevice.saved("2.scr"), text);
    EXPECT_EQ(onDevice.saved("3.scr"), file.saved("3.scr"));
    EXPECT_EQ(std::filesystem::file_size(onDevice.dir.file("3.scr")), 0x200000u);
#endif
}

TEST(Extract, FailedWriteIsAnOutputErrorAndLeavesNoFile) {
    if (!test::kFileSizeLimits) GTEST_SKIP() << "needs a file size limit for the child";
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.addStored(2, 1, test::randomBytes(1000, 1));
    b.addStored(2, 2, test::randomBytes(100000, 2));          // its data cannot be written
    b.addPacked(2, 3, test::lzsEncode(textOf("ab")), 1u << 20);  // its size cannot be reached
    b.addStored(2, 4, textOf("last"));
    Workspace w;
    w.write(b);
    // The second entry's name is a link: the file it reaches, which the run
    // emptied, is removed; the link stays.
    test::writeFile(w.dir.file("target"), textOf("old contents"));
    std::filesystem::create_symlink("target", w.dir.file("2.scr"));
    test::ProgramOptions options;
    options.fileSizeLimit = 64u << 10;
    const auto result = w.run({}, "-1", options);
    EXPECT_EQ(result.status, 0);
    const auto lines = entryLines(result.output);
    ASSERT_EQ(lines.size(), 4u) << result.output;
    EXPECT_TRUE(lines[0].ends_with(" Saving... -> Saved ok! (3e8->3e8)")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" Saving... Output error!")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(" Saving... Output error!")) << lines[2];
    EXPECT_TRUE(lines[3].ends_with(" Saving... -> Saved ok! (4->4)")) << lines[3];
    EXPECT_EQ(w.dir.listing(), (std::vector<std::string>{"1.scr", "2.scr", "4.scr", "test.map", "test.vol"}));
    EXPECT_TRUE(std::filesystem::is_symlink(w.dir.file("2.scr")));
    EXPECT_EQ(w.saved("4.scr"), textOf("last"));
}

#if !defined(_WIN32)
// A name that reaches anything but a regular file is an output error, left
// as it is: opening a FIFO never waits for a reader.
TEST(Extract, EntryNamesThatAreNotRegularFilesAreLeftAlone) {
    ArchiveBuilder b;
    for (uint16_t id = 1; id <= 4; ++id) b.addStored(2, id, textOf("entry " + std::to_string(id)));
    Workspace w;
    w.write(b);
    ASSERT_EQ(mkfifo(w.dir.file("1.scr").c_str(), 0600), 0);
    std::filesystem::create_directory(w.dir.file("2.scr"));
    const bool device = mknod(w.dir.file("3.scr").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const auto result = w.run({"/m1"}, "-1");
    EXPECT_EQ(result.status, 0);
    const auto lines = entryLines(result.output);
    ASSERT_EQ(lines.size(), 4u) << result.output;
    EXPECT_TRUE(lines[0].ends_with(" Saving... Output error!")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" Saving... Output error!")) << lines[1];
    if (device) {
        EXPECT_TRUE(lines[2].ends_with(" Saving... Output error!")) << lines[2];
    }
    EXPECT_TRUE(lines[3].ends_with(" -> Saved ok! (7->7)")) << lines[3];
    struct stat status;
    ASSERT_EQ(lstat(w.dir.file("1.scr").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(w.dir.file("2.scr")));
    if (device) {
        ASSERT_EQ(lstat(w.dir.file("3.scr").c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
    }
}

// A listing that can't be written is a failure of its own (-3), after every
// entry has been saved; a reader that leaves early ends the run quietly.
TEST(Extract, LostListingIsReportedAndEntriesAreStillSaved) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
    ArchiveBuilder b;
    for (uint16_t id = 1; id <= 300; ++id) b.addStored(2, id, textOf("entry"));
    Workspace w;
    w.write(b);
    test::ProgramOptions options;
    options.standardOutput = "/dev/full";
    auto result = w.run({"/m1"}, "-1", options);
    EXPECT_EQ(result.status, test::kStatusListingLost);
    EXPECT_EQ(result.errors, "ploxen: cannot write the listing: No space left on device\n");
    EXPECT_EQ(w.saved("300.scr"), textOf("entry"));
    result = w.run({"/m1"}, "0", options);
    EXPECT_EQ(result.status, test::kStatusListingLost);
    test::ProgramOptions shell;
    shell.workingDirectory = w.dir.path;
    shell.hostProgram = true;
    result = test::runExecutable(
        "/bin/sh", {"-c", "(" + test::shellCommandFor(PLOXEN_EXE) + " /m1 /ntest.vol test.map 0; echo $? > status) | head -c 1 > /dev/null"},
        shell);
    EXPECT_EQ(result.errors, "");
    EXPECT_NE(w.saved("status"), textOf("253\n"));
}

// An interrupt removes the entry file being written, then ends the program
// by its signal; the files saved before it stay.
TEST(Extract, InterruptedSaveLeavesNoPartialFile) {
    // A stored entry of 384 MiB from a sparse volume: writing it takes long
    // enough for the test to catch the program inside it.
    constexpr uint32_t kLarge = 384u << 20;
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.addStored(2, 1, textOf("small"));
    b.add(2, 2, kLarge, kLarge, {});
    Workspace w;
    w.write(b);
    std::filesystem::resize_file(w.dir.file(w.volumeName), b.volume.size() + kLarge);
    test::ProgramOptions options;
    options.workingDirectory = w.dir.path;
    auto program = test::startExecutable(PLOXEN_EXE, {"/n" + w.volumeName, w.mapName, "-1"}, options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code error;
    while (std::chrono::steady_clock::now() < deadline && program.running() &&
           !(std::filesystem::file_size(w.dir.file("2.scr"), error) > 0 && !error))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    program.signal(SIGTERM);
    const auto result = program.finish();
    EXPECT_EQ(result.status, 1000 + SIGTERM) << result.output;
    EXPECT_FALSE(std::filesystem::exists(w.dir.file("2.scr")));
    EXPECT_EQ(w.saved("1.scr"), textOf("small"));
}
#endif

// File names in any script: UTF-8 on the command line of every system, the
// listing's volume name in UTF-8 where standard output is a file.
TEST(Extract, NamesOutsideTheAnsiCodePage) {
    ArchiveBuilder b;
    b.addStored(2, 1, textOf("translated"));
    Workspace w;
    const std::string folder = "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0";           // Карта
    const std::string volume = folder + "/\xE3\x83\x9E\xE3\x83\x83\xE3\x83\x97.000";  // マップ.000
    const std::filesystem::path base(std::filesystem::path(w.dir.path));
    std::filesystem::create_directory(base / std::filesystem::path(std::u8string(folder.begin(), folder.end())));
    const auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream file(base / std::filesystem::path(std::u8string(name.begin(), name.end())), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write(folder + "/resource.map", b.map());
    write(volume, b.volume);
    test::ProgramOptions options;
    options.workingDirectory = w.dir.path;
    const auto result = test::runProgram({"/m1", "/n" + volume, folder + "/resource.map", "-1"}, options);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.output.find("Volume name: " + volume + "\n"), std::string::npos) << result.output;
    EXPECT_EQ(w.saved("1.scr"), textOf("translated"));
    // ploxen-stream takes such names for its input and output too.
    write(folder + "/in.lzs", test::lzsEncode(textOf("translated")));
    const auto stream = test::runExecutable(PLOXEN_STREAM_EXE, {"lzs-unpack", folder + "/in.lzs", "-o", volume + ".out"},
                                            options);
    EXPECT_EQ(stream.status, 0) << stream.errors;
    std::ifstream back(base / std::filesystem::path(std::u8string(volume.begin(), volume.end())).concat(".out"),
                       std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "translated");
}

TEST(Extract, NeverReplacesTheArchiveBeingRead) {
    // The map holds a map resource (type 16, extension "map") with id 0, and
    // the map file itself is called 0.map, directly or through a link.
    ArchiveBuilder b;
    b.addStored(16, 0, textOf("map resource"));
    b.addStored(16, 1, textOf("other"));
    enum class Reach { ByName, HardLink, SymbolicLink };
    for (const Reach reach : {Reach::ByName, Reach::HardLink, Reach::SymbolicLink}) {
        SCOPED_TRACE(static_cast<int>(reach));
#if defined(_WIN32)
        if (reach == Reach::SymbolicLink) continue;  // needs rights that a Windows user seldom has
#endif
        Workspace w;
        w.mapName = reach == Reach::ByName ? "0.map" : "real/archive.map";
        w.volumeName = "resource.000";
        std::filesystem::create_directory(w.dir.file("real"));
        w.write(b);
        if (reach == Reach::HardLink) std::filesystem::create_hard_link(w.dir.file(w.mapName), w.dir.file("0.map"));
        if (reach == Reach::SymbolicLink) std::filesystem::create_symlink("real/archive.map", w.dir.file("0.map"));
        const Bytes mapBefore = test::readFile(w.dir.file(w.mapName));
        const auto result = w.run({"/m1"}, "-1");
        const auto lines = entryLines(result.output);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(lines[0].ends_with(" Saving... Output error!")) << lines[0];
        EXPECT_TRUE(lines[1].ends_with(" Saving... -> Saved ok! (5->5)"));
        EXPECT_EQ(test::readFile(w.dir.file(w.mapName)), mapBefore);
        EXPECT_EQ(test::readFile(w.dir.file("resource.000")), b.volume);
        EXPECT_EQ(w.saved("1.map"), textOf("other"));
    }
    // The volume is protected the same way: entry 1 of type "etc" saves as 1.etc.
    ArchiveBuilder c;
    c.addStored(5, 1, textOf("etc"));
    Workspace w;
    w.volumeName = "1.etc";
    w.write(c);
    const auto result = w.run({"/m1"}, "1");
    EXPECT_TRUE(entryLines(result.output)[0].ends_with(" Output error!"));
    EXPECT_EQ(w.saved("1.etc"), c.volume);
}

}  // namespace
}  // namespace ploxen
