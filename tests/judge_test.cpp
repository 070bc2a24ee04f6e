// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Judging an archive's settings: every well-formed layout is found and
// then reads every entry clean; every damaged pair is said to be damaged,
// never called clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "archive/archive.h"
#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_data.h"

namespace ploxen {
namespace {

using test::Bytes;

struct Layout {
    const char* name;
    int mapFormat;
    int volumeFormat;
    core::Codec packing;
    bool topBitTypes;  // type bytes with the top bit set, as generation 1 has them
};

// An archive of 40 entries in three directories, stored and packed mixed.
test::ArchiveBuilder build(const Layout& layout, uint32_t seed = 1) {
    test::ArchiveBuilder b;
    b.mapFormat = layout.mapFormat;
    b.volumeFormat = layout.volumeFormat;
    const uint8_t base = layout.topBitTypes ? 0x80 : 0x00;
    for (uint16_t i = 0; i < 40; ++i) {
        const Bytes data = i % 4 == 3 ? test::randomBytes(300 + i, seed + i) : test::textLikeBytes(2000 + 37 * i, seed + i);
        const Bytes packed = layout.packing == core::Codec::Dcl ? test::dclImplode(data, i % 2 == 0, 6)
                                                                : test::lzsEncode(data);
        b.addSmaller(static_cast<uint8_t>(base + 1 + i % 3), static_cast<uint16_t>(100 + i), data, packed);
    }
    return b;
}

core::Judgement judge(const Bytes& map, const std::vector<const Bytes*>& volumes, core::ArchiveOptions fixed = {}) {
    std::vector<core::JudgedVolume> candidates;
    for (const Bytes* volume : volumes) candidates.push_back({nullptr, volume->data(), volume->size()});
    core::JudgedMap judged;
    judged.bytes = map;
    core::Judgement j;
    EXPECT_EQ(core::judgeArchive(judged, candidates, fixed, j), core::Status::Ok);
    return j;
}

// Opens with the judged settings and reads every entry.
size_t cleanReads(const Bytes& map, const Bytes& volume, const core::Judgement& j) {
    core::ArchiveOptions options;
    options.mapFormat = j.mapFormat;
    options.volumeFormat = j.volumeFormat;
    options.unpacking = j.unpacking;
    core::ArchiveHandle archive;
    if (core::openArchiveInMemory(map, volume.data(), volume.size(), options, archive) != core::Status::Ok) return 0;
    size_t clean = 0;
    for (size_t i = 0; i < core::archiveEntries(*archive).size(); ++i) {
        core::Buffer out;
        clean += core::readEntryAllocated(*archive, i, out).status == core::Status::Ok ? 1 : 0;
    }
    return clean;
}

const Layout kLayouts[] = {
    {"generation 1", 1, 1, core::Codec::Dcl, true},
    {"generation 32", 32, 32, core::Codec::Lzs, false},
    {"map 32, volume 1, DCL", 32, 1, core::Codec::Dcl, false},
    {"map 32 with top-bit types, volume 32, LZS", 32, 32, core::Codec::Lzs, true},
    {"map 1 without top-bit types, volume 1, DCL", 1, 1, core::Codec::Dcl, false},
    {"map 1, volume 32, LZS", 1, 32, core::Codec::Lzs, true},
    {"map 32, volume 32, DCL", 32, 32, core::Codec::Dcl, false},
    {"map 1, volume 1, LZS", 1, 1, core::Codec::Lzs, true},
};

TEST(Judge, EveryWellFormedLayoutIsFoundAndReadsClean) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const test::ArchiveBuilder b = build(layout);
        const Bytes map = b.map();
        const core::Judgement j = judge(map, {&b.volume});
        EXPECT_EQ(j.verdict, core::Verdict::Clean);
        EXPECT_EQ(j.mapFormat, layout.mapFormat);
        EXPECT_EQ(j.volume, 0u);
        EXPECT_EQ(cleanReads(map, b.volume, j), 40u);
        EXPECT_EQ(j.counts.entries, 40u);
        EXPECT_EQ(j.counts.pastVolume + j.counts.wrongHeaders + j.counts.decodesFailed, 0u);
        EXPECT_GT(j.counts.decodesTried, 0u);
    }
}

TEST(Judge, TheVolumeAmongOtherFilesAndSettingsGivenAreKept) {
    const test::ArchiveBuilder ours = build(kLayouts[2], 1);
    const test::ArchiveBuilder theirs = build(kLayouts[2], 7);
    const Bytes map = ours.map();
    const Bytes text = test::textLikeBytes(50000, 3);
    const core::Judgement j = judge(map, {&text, &theirs.volume, &ours.volume});
    EXPECT_EQ(j.verdict, core::Verdict::Clean);
    EXPECT_EQ(j.volume, 2u);
    // A setting given is not varied, even when it reads worse.
    core::ArchiveOptions fixed;
    fixed.unpacking = core::Codec::Lzs;
    const core::Judgement given = judge(map, {&ours.volume}, fixed);
    EXPECT_EQ(given.unpacking, core::Codec::Lzs);
    EXPECT_EQ(given.verdict, core::Verdict::DecodesFail);
}

TEST(Judge, DamagedPairsAreNeverCalledClean) {
    const test::ArchiveBuilder b = build(kLayouts[1]);
    const test::ArchiveBuilder other = build(kLayouts[1], 9);
    test::ArchiveBuilder small = build(kLayouts[1], 5);
    small.volume.resize(small.volume.size() / 8);
    const Bytes map = b.map();
    const Bytes half(b.volume.begin(), b.volume.begin() + static_cast<std::ptrdiff_t>(b.volume.size() / 2));
    const Bytes empty;
    struct Case {
        const char* name;
        Bytes map;
        Bytes volume;
        core::Verdict verdict;
    } cases[] = {
        {"a volume cut in half", map, half, core::Verdict::EntriesPastVolume},
        {"an empty volume", map, empty, core::Verdict::EntriesPastVolume},
        {"the files swapped", b.volume, map, core::Verdict::NotAMap},
        {"map and volume one file", map, map, core::Verdict::EntriesPastVolume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const core::Judgement j = judge(c.map, {&c.volume});
        EXPECT_EQ(j.verdict, c.verdict);
    }
    // Another archive's volume: its entries lie elsewhere.
    const core::Judgement wrong = judge(map, {&small.volume});
    EXPECT_NE(wrong.verdict, core::Verdict::Clean);
    // Half a volume: the map reaches further than the volume holds.
    const core::Judgement cut = judge(map, {&half});
    EXPECT_GT(cut.counts.furthest, cut.volumeSize);
    EXPECT_EQ(cut.volumeSize, half.size());
    // No candidate at all.
    EXPECT_EQ(judge(map, {}).verdict, core::Verdict::NoVolume);
}

// Candidates that are no regular file (a device, a pipe with no writer)
// are passed over without waiting, wherever they stand in the list, and
// an empty volume or one that lacks an entry the map lists is never clean.
TEST(Judge, OnlyRegularFilesThatHoldTheEntriesCanBeTheVolume) {
    const test::ArchiveBuilder b = build(kLayouts[1]);
    const test::ScratchDirectory folder;
    const std::string map = folder.file("resource.map");
    const std::string volume = folder.file("data.000");
    test::writeFile(map, b.map());
    test::writeFile(volume, b.volume);
    std::vector<std::string> devices;
#if defined(_WIN32)
    // A named pipe that nobody connects to: opening it as a file would
    // take the pipe's one instance, reading it would wait.
    const char* pipeName = "\\\\.\\pipe\\ploxen-judge-test";
    const HANDLE pipe = CreateNamedPipeA(pipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    devices = {"NUL", "nul.000", folder.file("CON"), folder.file("com1.txt"), pipeName};
#else
    const std::string fifo = folder.file("resource.000");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    devices = {"/dev/zero", "/dev/null", fifo};
#endif
    for (const std::string& device : devices) {
        SCOPED_TRACE(device);
        const char* candidates[] = {device.c_str(), volume.c_str()};
        core::JudgedMap judged;
        judged.path = map.c_str();
        core::Judgement j;
        ASSERT_EQ(core::judgeArchive(judged, {{{candidates[0]}, {candidates[1]}}}, {}, j), core::Status::Ok);
        EXPECT_EQ(j.verdict, core::Verdict::Clean);
        EXPECT_EQ(j.volume, 1u);
        ASSERT_EQ(core::judgeArchive(judged, {{{candidates[0]}}}, {}, j), core::Status::Ok);
        EXPECT_EQ(j.verdict, core::Verdict::NoVolume);
    }
#if defined(_WIN32)
    CloseHandle(pipe);
#endif
    // A volume one byte short of the last entry: that entry starts inside
    // it, its header reaches past the end, and the rest read clean. Cut
    // before the last entry starts, the map points past the end.
    uint32_t lastEntry = 0;
    for (const test::ArchiveDirectory& directory : b.directories)
        for (const test::ArchiveEntry& entry : directory.entries) lastEntry = std::max(lastEntry, entry.volumeOffset);
    for (const size_t size : {size_t{0}, size_t{lastEntry}, size_t{lastEntry} + 1, b.volume.size() - 1}) {
        SCOPED_TRACE(size);
        const Bytes cut(b.volume.begin(), b.volume.begin() + static_cast<std::ptrdiff_t>(size));
        const core::Judgement j = judge(b.map(), {&cut});
        EXPECT_NE(j.verdict, core::Verdict::Clean);
    }
}

// Entries too large to decode whole for a sample are decoded as far as
// their first 64 KiB: an archive whose only packed entries are large is
// judged on that evidence, not on its headers alone, whichever codec its
// volume format would suggest.
TEST(Judge, LargePackedEntriesAreDecodedAsFarAsTheSampleGoes) {
    const Bytes big = test::textLikeBytes(1048577, 21);
    for (const core::Codec packing : {core::Codec::Dcl, core::Codec::Lzs}) {
        for (const int count : {1, 3}) {
            SCOPED_TRACE(std::to_string(count) + (packing == core::Codec::Dcl ? " DCL" : " LZS"));
            test::ArchiveBuilder b;
            b.mapFormat = 32;
            b.volumeFormat = 32;
            for (int i = 0; i < count; ++i) {
                const Bytes data(big.begin() + i, big.end());
                b.addPacked(2, static_cast<uint16_t>(10 + i),
                            packing == core::Codec::Dcl ? test::dclImplode(data, false, 6) : test::lzsEncode(data),
                            static_cast<uint32_t>(data.size()));
            }
            b.addStored(3, 1, test::textLikeBytes(500, 2));
            const Bytes map = b.map();
            const core::Judgement j = judge(map, {&b.volume});
            EXPECT_EQ(j.verdict, core::Verdict::Clean);
            EXPECT_EQ(j.unpacking, packing);
            EXPECT_EQ(j.counts.decodesTried, static_cast<uint64_t>(count));
            EXPECT_EQ(cleanReads(map, b.volume, j), static_cast<size_t>(count + 1));
            // The other codec, given, reads it badly, and says so.
            core::ArchiveOptions fixed;
            fixed.unpacking = packing == core::Codec::Dcl ? core::Codec::Lzs : core::Codec::Dcl;
            EXPECT_NE(judge(map, {&b.volume}, fixed).verdict, core::Verdict::Clean);
        }
    }
}

// The sample's decodes come from every directory: damage in the last one
// is seen, though the first one alone holds more packed entries than a
// sample decodes.
TEST(Judge, SampleDecodesReachEveryDirectory) {
    test::ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    for (uint16_t i = 0; i < 40; ++i) {
        const Bytes data = test::textLikeBytes(3000, i);
        b.addPacked(1, i, test::lzsEncode(data), 3000);
    }
    for (uint16_t i = 0; i < 8; ++i) b.addPacked(2, i, test::randomBytes(900, i), 3000);
    const core::Judgement j = judge(b.map(), {&b.volume});
    EXPECT_EQ(j.unpacking, core::Codec::Lzs);
    EXPECT_EQ(j.counts.decodesFailed, 8u);
    EXPECT_EQ(j.verdict, core::Verdict::DecodesFail);
}

// A volume cut short is judged by what it holds: the settings under which
// the entries inside it read clean win, and the verdict says it is cut.
// A volume whose bytes fit no header, with every entry inside it, is of a
// layout not read here (or another archive's), not a damaged one.
TEST(Judge, ACutVolumeIsReadByWhatItHoldsAndAnotherLayoutIsNamed) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const test::ArchiveBuilder b = build(layout);
        const Bytes map = b.map();
        const Bytes half(b.volume.begin(), b.volume.begin() + static_cast<std::ptrdiff_t>(b.volume.size() / 2));
        const core::Judgement cut = judge(map, {&half});
        EXPECT_EQ(cut.verdict, core::Verdict::EntriesPastVolume);
        EXPECT_EQ(cut.mapFormat, layout.mapFormat);
        EXPECT_EQ(cut.volumeFormat, layout.volumeFormat);
        EXPECT_GE(core::readClean(cut.counts), 15u);
        EXPECT_EQ(cut.volumeSize, half.size());
        const Bytes noise = test::randomBytes(b.volume.size(), 77);
        EXPECT_EQ(judge(map, {&noise}).verdict, core::Verdict::OtherLayout);
    }
}

// A map whose directories hold one 5-byte entry each lists nothing read
// with 6-byte entries: nothing listed is never the cleanest reading, even
// beside a volume that lacks an entry.
TEST(Judge, SettingsThatListNothingAreNeverChosen) {
    test::ArchiveBuilder b;
    for (uint8_t type = 0x80; type < 0x85; ++type) b.addStored(type, type, test::textLikeBytes(100, type));
    const Bytes map = b.map();
    Bytes volume = b.volume;
    volume.resize(volume.size() - 120);  // the last entry is gone
    const core::Judgement j = judge(map, {&volume});
    EXPECT_EQ(j.mapFormat, 1);
    EXPECT_EQ(j.counts.entries, 5u);
    EXPECT_NE(j.verdict, core::Verdict::Clean);
}

// A reading's judgement: a sound one judges nothing; a wrong setting gets
// the settings that read; a missing volume is found beside the map, under
// any numbered name, never the map itself; the map named as its volume is
// said, and a volume given as the map is read the other way round.
TEST(JudgeReading, ProposesWhatReadsAndReadsNothingMoreWhenSound) {
    const test::ArchiveBuilder b = build(kLayouts[0]);
    const test::ScratchDirectory folder;
    const std::string map = folder.file("resource.map");
    test::writeFile(map, b.map());
    test::writeFile(folder.file("data.007"), b.volume);
    test::writeFile(folder.file("notes.001"), test::textLikeBytes(5000, 3));
    const auto open = [&](const std::string& volume, core::ArchiveOptions options = {}) {
        core::ArchiveHandle archive;
        EXPECT_EQ(core::openArchive(map.c_str(), volume.c_str(), options, archive), core::Status::Ok);
        return archive;
    };
    core::ReadingJudgement j;

    // Sound: the reading broke no rule, so nothing is judged.
    core::ArchiveHandle sound = open(folder.file("data.007"));
    ASSERT_EQ(core::judgeReading(*sound, nullptr, core::kJudgeBesideMap, j), core::Status::Ok);
    EXPECT_FALSE(j.judged);
    EXPECT_EQ(j.proposal, core::Proposal::None);
    EXPECT_EQ(j.candidates, 0u);
    // Asked anyway, it finds the archive's own reading best.
    ASSERT_EQ(core::judgeReading(*sound, nullptr, core::kJudgeAlways, j), core::Status::Ok);
    EXPECT_TRUE(j.judged);
    EXPECT_EQ(j.best.verdict, core::Verdict::Clean);
    EXPECT_EQ(j.proposal, core::Proposal::None);

    // The unpacking mode wrong, and its failures tallied.
    core::ArchiveOptions lzs;
    lzs.unpacking = core::Codec::Lzs;
    core::ArchiveHandle wrong = open(folder.file("data.007"), lzs);
    core::Tallies tallies;
    for (size_t i = 0; i < core::archiveEntries(*wrong).size(); ++i) {
        core::Buffer out;
        core::tallyDecoding(core::readEntryAllocated(*wrong, i, out), tallies);
    }
    ASSERT_EQ(core::judgeReading(*wrong, &tallies, 0, j), core::Status::Ok);
    EXPECT_EQ(j.reading, core::HintKind::Unpacking);
    EXPECT_EQ(j.proposal, core::Proposal::Settings);
    EXPECT_EQ(j.best.unpacking, core::Codec::Dcl);
    EXPECT_EQ(std::string(j.volume), folder.file("data.007"));

    // No volume where the run looked: found beside the map, by its number.
    core::ArchiveHandle none = open(folder.file("missing.000"));
    ASSERT_EQ(core::judgeReading(*none, nullptr, 0, j), core::Status::Ok);
    EXPECT_EQ(j.best.verdict, core::Verdict::NoVolume);
    ASSERT_EQ(core::judgeReading(*none, nullptr, core::kJudgeBesideMap, j), core::Status::Ok);
    EXPECT_EQ(j.candidates, 2u);  // data.007 and notes.001, not the map
    EXPECT_EQ(j.proposal, core::Proposal::Settings);
    EXPECT_EQ(std::string(j.volume), folder.file("data.007"));

    // The map named as its own volume: said, and the real one proposed.
    core::ArchiveHandle itself = open(map);
    ASSERT_EQ(core::judgeReading(*itself, nullptr, core::kJudgeBesideMap, j), core::Status::Ok);
    EXPECT_EQ(j.reading, core::HintKind::OneFile);
    EXPECT_EQ(j.proposal, core::Proposal::Settings);
    EXPECT_EQ(std::string(j.volume), folder.file("data.007"));

    // The volume given as the map, resource.map beside it.
    core::ArchiveHandle swapped;
    ASSERT_EQ(core::openArchive(folder.file("data.007").c_str(), nullptr, {}, swapped), core::Status::Ok);
    ASSERT_EQ(core::judgeReading(*swapped, nullptr, core::kJudgeBesideMap, j), core::Status::Ok);
    EXPECT_EQ(j.reading, core::HintKind::NotAMap);
    EXPECT_EQ(j.proposal, core::Proposal::Swapped);
    EXPECT_EQ(std::string(j.map), map);
    EXPECT_EQ(std::string(j.volume), folder.file("data.007"));
}

}  // namespace
}  // namespace ploxen
