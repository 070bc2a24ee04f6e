// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The library's C++ interface on its own, without the program: opening,
// the index of a map, reading entries, and every status a call returns.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ploxen/ploxen.hpp"
#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_data.h"

namespace ploxen {
namespace {

using test::ArchiveBuilder;
using test::Bytes;

// The bytes carry no terminating null, so textOf("four") makes an entry of exactly 4 bytes and the
// size checks below can count characters.
Bytes textOf(const std::string& s) { return {s.begin(), s.end()}; }

// Opens a map and volume held in memory for the tests that expect success. A failure is recorded
// but does not stop the test, because gtest's ASSERT macros only work in functions returning void,
// so the handle returned may then be null and a caller that dereferences it relies on the open
// having worked. An empty volume is passed as size 0 and gives an archive that can be listed but
// has no volume.
ArchiveHandle openInMemory(const Bytes& map, const Bytes& volume, ArchiveOptions options = {}) {
    ArchiveHandle archive;
    EXPECT_EQ(openArchiveInMemory(map.data(), map.size(), volume.data(), volume.size(), options, archive), Status::Ok);
    return archive;
}

// Compares what the library reports with the macros of the header this test was built with, then
// checks that the text is the three numbers joined by dots. A version change therefore has to
// reach the text, the number and the three parts together.
TEST(Library, VersionInOnePlace) {
    EXPECT_STREQ(versionText(), PLOXEN_VERSION_TEXT);
    EXPECT_EQ(versionNumber(), static_cast<uint32_t>(PLOXEN_VERSION_NUMBER));
    EXPECT_TRUE(versionCompatible());
    EXPECT_EQ(std::to_string(PLOXEN_VERSION_MAJOR) + "." + std::to_string(PLOXEN_VERSION_MINOR) + "." +
                  std::to_string(PLOXEN_VERSION_PATCH),
              PLOXEN_VERSION_TEXT);
}

// The set drops duplicates, so its size equals the number of statuses only if no two share a text.
// The loop runs from 0 to SizeUnknown and relies on the values having no gaps and on SizeUnknown
// being the last: a status added after it would not be covered until the bound is moved.
TEST(Library, EveryStatusHasItsOwnText) {
    std::set<std::string> texts;
    for (int s = 0; s <= static_cast<int>(Status::SizeUnknown); ++s) texts.insert(statusText(static_cast<Status>(s)));
    EXPECT_EQ(texts.size(), static_cast<size_t>(Status::SizeUnknown) + 1);
    // A value outside the enumeration still gets a printable text, not a null pointer.
    EXPECT_STREQ(statusText(static_cast<Status>(99)), "unknown status");
}

// The return value is the length the name needs without its terminating null, whether or not it
// was written, so a caller compares it with the buffer size to learn if it fitted. "65535.scr"
// gives 9.
TEST(Library, OutputFileNameFitsOrIsNotWritten) {
    char name[kOutputFileNameSize];
    EXPECT_EQ(outputFileName(65535, 0x82, name, sizeof name), 9u);
    EXPECT_STREQ(name, "65535.scr");
    // A type without a known extension gets an x and its value in two hex digits, so 0x3C becomes
    // "x3c".
    EXPECT_EQ(outputFileName(5, 0x3C, name, sizeof name), 5u);
    EXPECT_STREQ(name, "5.x3c");
    // Filled with known letters and no null, so that an untouched buffer can be told from a cut
    // name. "12.scr" would need 7 bytes with its null. Types 2 and 0x82 give the same extension.
    char tiny[4] = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(outputFileName(12, 2, tiny, sizeof tiny), 6u);  // "12.scr" does not fit: nothing written
    EXPECT_EQ(std::string(tiny, 4), "keep");
}

// The 26-byte generation-1 example map: two views, one pic and a 2-byte hole.
const Bytes kExampleMap = {0x80, 0x09, 0x00, 0x81, 0x13, 0x00, 0xFF, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x0A, 0x00, 0x20, 0x16, 0x00, 0x64, 0x00, 0x74, 0xF9, 0x00, 0x00, 0x00};

// The expected numbers can be worked out by hand. The descriptors are 3 bytes each: type 0x80 at
// offset 9, type 0x81 at 0x13 = 19, and the end marker 0xFF at 0x1A = 26, the map's size. A
// directory runs up to the offset in the next descriptor, so the first is 19 - 9 = 10 bytes, two
// 5-byte entries, and the second 26 - 19 = 7 bytes, one entry and a 2-byte hole.
TEST(Library, IndexOfAMapInMapOrder) {
    const ArchiveHandle archive = openInMemory(kExampleMap, {});
    ASSERT_NE(archive, nullptr);
    const ArchiveLayout layout = archiveLayout(*archive);
    EXPECT_EQ(layout.mapFormat, Generation::One);
    EXPECT_TRUE(layout.mapFormatDetected);
    EXPECT_EQ(layout.entryLength, 5);
    EXPECT_FALSE(archiveHasVolume(*archive));
    // Starts at a value other than 0, though only the status is checked: without a volume the size
    // is refused, not reported as an empty one.
    uint64_t volumeSize = 1;
    EXPECT_EQ(archiveVolumeSize(*archive, volumeSize), Status::NoVolume);
    const MapShape shape = archiveMapShape(*archive);
    EXPECT_EQ(shape.size, 26u);
    // The end marker counts as a descriptor, which is why there are three of them for two
    // directories.
    EXPECT_EQ(shape.descriptors, 3u);
    EXPECT_TRUE(shape.terminated);
    const auto directories = archiveDirectories(*archive);
    ASSERT_EQ(directories.size(), 2u);
    EXPECT_EQ(directories[0].type, 128);
    EXPECT_EQ(directories[0].offset, 9);
    EXPECT_EQ(directories[0].length, 10);
    EXPECT_EQ(directories[0].entryCount, 2u);
    EXPECT_EQ(directories[0].holeBytes, 0u);
    // Entries are numbered through the whole map, not per directory: the second directory starts
    // at index 2, after the two entries of the first.
    EXPECT_EQ(directories[1].firstEntry, 2u);
    EXPECT_EQ(directories[1].entryCount, 1u);
    EXPECT_EQ(directories[1].holeBytes, 2u);
    const auto entries = archiveEntries(*archive);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].id, 10);
    // Generation 1 keeps the offset in three bytes, low byte first, in units of 2. The bytes 20 16
    // 00 are 0x1620, doubled 0x2c40; 74 F9 00 in the next entry are 0xf974, doubled 0x1f2e8.
    EXPECT_EQ(entries[1].volumeOffset, 0x2c40u);
    EXPECT_EQ(entries[2].type, 129);
    EXPECT_EQ(entries[2].volumeOffset, 0x1f2e8u);
    EXPECT_EQ(entries[2].directory, 1u);

    // The map cut inside the second directory keeps its whole entries only.
    const Bytes cut(kExampleMap.begin(), kExampleMap.begin() + 22);
    const ArchiveHandle short_ = openInMemory(cut, {});
    EXPECT_EQ(archiveDirectories(*short_)[1].entryCount, 0u);
    // The hole is measured against the 7 bytes the descriptors promise, not against the 3 bytes
    // (19 to 21) still in the cut map.
    EXPECT_EQ(archiveDirectories(*short_)[1].holeBytes, 7u);
    // Cut inside its header, it has no terminator.
    const ArchiveHandle headless = openInMemory(Bytes(kExampleMap.begin(), kExampleMap.begin() + 5), {});
    // Five bytes hold one whole descriptor and two bytes of the next. With no following offset to
    // end it, the one descriptor gives no directory.
    EXPECT_EQ(archiveMapShape(*headless).descriptors, 1u);
    EXPECT_FALSE(archiveMapShape(*headless).terminated);
    EXPECT_TRUE(archiveDirectories(*headless).empty());
}

// Settings left on Auto are filled in by a chain: the first type byte decides the map format, the
// map format decides the volume format, and the volume format decides both the codec and the
// default volume name. A setting that is given replaces its own link, and the links after it
// follow the new value.
TEST(Library, DefaultsFollowMapThenVolumeFormat) {
    struct Case {
        uint8_t firstType;
        ArchiveOptions options;
        int32_t wantMap, wantVolume;
        Codec wantCodec;
        // False only where the map format was given. Giving a volume format or a codec leaves the
        // map format detected.
        bool detected;
        const char* wantName;
    };
    const Case cases[] = {
        {0x80, {}, 1, 1, Codec::Dcl, true, "resource.000"},
        {0x02, {}, 32, 32, Codec::Lzs, true, "reszeb.000"},
        // The unpacking mode follows the volume format.
        {0x80, {Generation::Auto, Generation::ThirtyTwo}, 1, 32, Codec::Lzs, true, "reszeb.000"},
        {0x02, {Generation::One}, 1, 1, Codec::Dcl, false, "resource.000"},
        {0x80, {Generation::Auto, Generation::Auto, Codec::Lzs}, 1, 1, Codec::Lzs, true, "resource.000"},
        {0x02, {Generation::Auto, Generation::Auto, Codec::Dcl}, 32, 32, Codec::Dcl, true, "reszeb.000"},
    };
    const test::ScratchDirectory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantName);
        // The smallest map with a directory: one descriptor pointing to offset 6 and the end
        // marker pointing there too, so the directory is empty and the first type byte alone tells
        // the formats apart.
        test::writeFile(dir.file("test.map"), {c.firstType, 6, 0, 0xFF, 6, 0});
        ArchiveHandle archive;
        ASSERT_EQ(openArchive(dir.file("test.map").c_str(), nullptr, c.options, archive), Status::Ok);
        const ArchiveLayout layout = archiveLayout(*archive);
        EXPECT_EQ(static_cast<int32_t>(layout.mapFormat), c.wantMap);
        EXPECT_EQ(static_cast<int32_t>(layout.volumeFormat), c.wantVolume);
        EXPECT_EQ(layout.unpacking, c.wantCodec);
        EXPECT_EQ(layout.mapFormatDetected, c.detected);
        // The entry length goes with the map format, not the volume format: the third case has a
        // generation 32 volume and still 5-byte entries.
        EXPECT_EQ(layout.entryLength, c.wantMap == 1 ? 5 : 6);
        EXPECT_STREQ(archiveVolumeName(*archive), c.wantName);  // in the current directory, as the program
        // No volume path was given, so this holds as long as the directory the tests run in has no
        // file of the default name.
        EXPECT_FALSE(archiveHasVolume(*archive));
    }
}

// A map that can't be opened fails the call and leaves the handle null. A missing volume does not:
// the open succeeds, and each call that needs volume data then returns NoVolume.
TEST(Library, FilesThatCannotBeOpened) {
    const test::ScratchDirectory dir;
    ArchiveHandle archive;
    EXPECT_EQ(openArchive(dir.file("missing.map").c_str(), nullptr, {}, archive), Status::CannotOpen);
    EXPECT_EQ(archive, nullptr);
    EXPECT_EQ(openArchive(dir.path.c_str(), nullptr, {}, archive), Status::CannotOpen);  // a directory
    EXPECT_EQ(openArchive(nullptr, nullptr, {}, archive), Status::InvalidArgument);
    // A volume that can't be opened: the archive lists, and reading says why.
    test::writeFile(dir.file("test.map"), kExampleMap);
    ASSERT_EQ(openArchive(dir.file("test.map").c_str(), dir.file("missing.000").c_str(), {}, archive), Status::Ok);
    EXPECT_EQ(archiveEntries(*archive).size(), 3u);
    EXPECT_STREQ(archiveVolumeName(*archive), dir.file("missing.000").c_str());
    EntryHeader header;
    EXPECT_EQ(readEntryHeader(*archive, 0, header), Status::NoVolume);
    uint8_t byte = 0;
    EXPECT_EQ(readEntry(*archive, 0, &byte, 1).status, Status::NoVolume);
    // Starts at 7 so that the 0 checked below proves the call sets the count even when it fails.
    size_t held = 7;
    EXPECT_EQ(readPackedBytes(*archive, 0, &byte, 1, held), Status::NoVolume);
    EXPECT_EQ(held, 0u);
}

// One archive holds an entry for each way a read can end, and the index in the comments is the
// order of adding. Both the caller's buffer and the library's own are tried on each entry and have
// to agree on status, count and bytes.
TEST(Library, ReadingEntriesWholeShortAndDamaged) {
    const Bytes stored = test::randomBytes(500, 1);
    const Bytes text = test::textLikeBytes(4000, 2);
    const Bytes lzs = test::lzsEncode(text);
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.addStored(2, 1, stored);                                          // 0: whole
    b.addPacked(2, 2, lzs, 4000);                                       // 1: whole, decoded
    b.addPacked(2, 3, Bytes(lzs.begin(), lzs.begin() + 100), 4000);     // 2: cut stream
    // One more than the packed length and less than the 4000 bytes the stream decodes to, so the
    // output fills up before the stream ends. The read then delivers exactly this many bytes and
    // reports OutputOverflow.
    const uint32_t cut = static_cast<uint32_t>(lzs.size()) + 1;
    b.addPacked(2, 4, lzs, cut);                                        // 3: holds more than it claims
    b.addPacked(2, 5, {0xC0, 0x98, 0x00}, 8);                           // 4: reaches before the start
    // Put straight into the directory, so the map lists it while the volume gets no bytes for it.
    // It needs directories[0] to exist, which the adds before it have seen to.
    b.directories[0].entries.push_back({6, 0x7FFFFFF0});                // 5: past the end
    b.addPacked(2, 8, lzs, 5000);                                       // 6: ends before its size
    // Has to stay the last one added: it claims 64 bytes and brings 10, and another entry behind
    // it would supply the bytes that are meant to be lacking.
    b.add(2, 7, 64, 64, textOf("only these"));                          // 7: volume ends early
    const ArchiveHandle archive = openInMemory(b.map(), b.volume);
    uint64_t volumeSize = 0;
    EXPECT_EQ(archiveVolumeSize(*archive, volumeSize), Status::Ok);
    EXPECT_EQ(volumeSize, b.volume.size());
    struct Case {
        size_t entry;
        Status status;
        size_t produced;
        Bytes starts;
    };
    const Case cases[] = {
        {0, Status::Ok, 500, stored},
        {1, Status::Ok, 4000, text},
        {2, Status::TruncatedInput, 0, {}},
        {3, Status::OutputOverflow, cut, Bytes(text.begin(), text.begin() + cut)},
        {4, Status::DictionaryUnderflow, 0, {}},
        {5, Status::VolumeShort, 0, {}},
        {6, Status::SizeMismatch, 4000, text},
        {7, Status::VolumeShort, 10, textOf("only these")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EntryHeader header;
        // The header call succeeds for every case, even for entry 5, whose offset lies past the
        // end. That the volume is short shows as a flag in the header and as the status of the
        // read.
        ASSERT_EQ(readEntryHeader(*archive, c.entry, header), Status::Ok);
        // Bytes nothing produced are left as they were, in the entry's
        // size and past it.
        Bytes output(header.unpackedSize + 64, 0xAA);
        const EntryRead read = readEntry(*archive, c.entry, output.data(), output.size());
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.header.unpackedSize, header.unpackedSize);
        if (c.status == Status::TruncatedInput) {
            // What the 100 bytes held decode to, and no more.
            EXPECT_GT(read.produced, 0u);
            EXPECT_LT(read.produced, 4000u);
            EXPECT_TRUE(std::equal(output.begin(), output.begin() + static_cast<long>(read.produced), text.begin()));
        } else {
            EXPECT_EQ(read.produced, c.produced);
        }
        EXPECT_TRUE(std::equal(c.starts.begin(), c.starts.end(), output.begin()));
        EXPECT_TRUE(std::all_of(output.begin() + static_cast<long>(read.produced), output.end(),
                                [](uint8_t v) { return v == 0xAA; }));
        // A buffer comes back whenever it holds the entry or any of its bytes.
        Buffer allocated;
        const EntryRead again = readEntryAllocated(*archive, c.entry, allocated);
        EXPECT_EQ(again.status, c.status);
        EXPECT_EQ(again.produced, read.produced);
        // A damaged entry still hands over the bytes decoded before the damage, so a caller must
        // look at the status and not only at the pointer. Only entries 4 and 5, which produce
        // nothing, leave it null.
        ASSERT_EQ(allocated != nullptr, c.status == Status::Ok || read.produced != 0);
        if (allocated == nullptr) continue;
        EXPECT_TRUE(std::equal(output.begin(), output.begin() + static_cast<long>(read.produced), allocated.get()));
    }
    // The packed bytes as the volume holds them.
    EntryHeader header;
    ASSERT_EQ(readEntryHeader(*archive, 7, header), Status::Ok);
    EXPECT_TRUE(header.volumeShort);
    EXPECT_EQ(header.packedToRead, 10u);
    Bytes packed(64);
    size_t held = 0;
    EXPECT_EQ(readPackedBytes(*archive, 7, packed.data(), packed.size(), held), Status::VolumeShort);
    EXPECT_EQ(held, 10u);
    // Asking for fewer packed bytes than the entry has is no error: the call fills the 3 bytes and
    // returns Ok. readEntry is stricter and refuses a buffer smaller than the entry.
    EXPECT_EQ(readPackedBytes(*archive, 1, packed.data(), 3, held), Status::Ok);
    EXPECT_TRUE(std::equal(lzs.begin(), lzs.begin() + 3, packed.begin()));
}

// The judging rules as data: nothing for a sound archive, the other codec
// once most decoded entries come out wrong, and a map that is no map.
TEST(Library, HintsNameTheSettingToTry) {
    const Bytes text = test::textLikeBytes(3000, 3);
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    for (uint16_t id = 1; id <= 4; ++id) b.addPacked(2, id, test::lzsEncode(text), 3000);
    const Bytes map = b.map();
    // Reads each entry once and passes the same result to both tallies, one about the decoding and
    // one about the header. The bytes themselves are dropped, as only status, counts and header
    // matter here.
    const auto talliesOf = [](const Archive& archive) {
        Tallies tallies;
        for (size_t i = 0; i < archiveEntryCount(archive); ++i) {
            Buffer bytes;
            const EntryRead read = readEntryAllocated(archive, i, bytes);
            tallyDecoding(read, tallies);
            tallyHeader(archive, i, read.header, tallies);
        }
        return tallies;
    };
    ArchiveHandle sound = openInMemory(map, b.volume);
    const Tallies soundTallies = talliesOf(*sound);
    EXPECT_EQ(soundTallies.decoded, 4u);
    EXPECT_EQ(soundTallies.decodedBadly, 0u);
    EXPECT_EQ(soundTallies.checked, 4u);
    EXPECT_TRUE(archiveHints(*sound, &soundTallies).empty());

    ArchiveOptions dcl;
    dcl.unpacking = Codec::Dcl;
    // The same bytes opened with the wrong codec. The headers still fit, so only the failed
    // decodes can give the setting away: all 4 of 4 come out wrong, and the hint suggests LZS.
    ArchiveHandle wrong = openInMemory(map, b.volume, dcl);
    EXPECT_TRUE(archiveHints(*wrong).empty());  // nothing read yet, nothing to judge by
    const Tallies wrongTallies = talliesOf(*wrong);
    const std::vector<Hint> hints = archiveHints(*wrong, &wrongTallies);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].kind, HintKind::Unpacking);
    EXPECT_EQ(hints[0].suggested, static_cast<int32_t>(Codec::Lzs));
    EXPECT_EQ(hints[0].count, 4u);
    EXPECT_EQ(hints[0].of, 4u);

    // A volume offered as the map: no end marker in its first bytes.
    ArchiveHandle notAMap = openInMemory(Bytes(64, 0x41), b.volume);
    const std::vector<Hint> mapHints = archiveHints(*notAMap);
    ASSERT_EQ(mapHints.size(), 1u);
    EXPECT_EQ(mapHints[0].kind, HintKind::NotAMap);
    EXPECT_EQ(mapHints[0].detail, static_cast<int32_t>(MapFault::NoEndMarker));

    // The remaining checks call the C interface directly. Indexes count from 0: with one hint,
    // index 1 is out of range, and with four entries, index 4 names none. A null archive has 0
    // hints and is not an error.
    auto hint = detail::sized<ploxen_hint>();
    auto tallies = detail::sized<ploxen_tallies>();
    EXPECT_EQ(ploxen_archive_hint(notAMap.get(), nullptr, 1, &hint), PLOXEN_INVALID_ARGUMENT);
    EXPECT_EQ(ploxen_archive_hint_count(nullptr, nullptr), 0u);
    auto header = detail::sized<ploxen_entry_header>();
    EXPECT_EQ(ploxen_tally_header(sound.get(), 4, &header, &tallies), PLOXEN_NO_SUCH_ENTRY);
}

// The two header bytes of a DCL stream are passed on with the read, whether it succeeds or fails,
// so that a caller can show why a stream would not decode. The builder keeps its default formats
// and the archive is opened without options, so the codec is the one chosen for generation 1.
TEST(Library, DclEntriesReportTheirHeaderBytes) {
    const Bytes text = test::textLikeBytes(3000, 3);
    Bytes badDictionary = test::dclImplode(text, false, 5);
    badDictionary[1] = 0x40;  // 64 low distance bits: the first longer copy stops decoding
    ArchiveBuilder b;
    b.addPacked(0x83, 1, test::dclImplode(text, true, 6), 3000);
    b.addPacked(0x83, 2, badDictionary, 3000);
    const ArchiveHandle archive = openInMemory(b.map(), b.volume);
    Bytes output(3000);
    EntryRead read = readEntry(*archive, 0, output.data(), output.size());
    EXPECT_EQ(read.status, Status::Ok);
    EXPECT_EQ(output, text);
    EXPECT_EQ(read.literalMode, 1);
    EXPECT_EQ(read.dictionaryBits, 6);
    read = readEntry(*archive, 1, output.data(), output.size());
    EXPECT_EQ(read.status, Status::DictionarySizeOutOfRange);
    EXPECT_EQ(read.dictionaryBits, 0x40);
    // Asks about the value the failed read reported. Valid streams have 4, 5 or 6 here.
    EXPECT_TRUE(dclDictionarySizeStrange(read.dictionaryBits));
}

// Refused calls return a status and leave handles and buffers null. A null pointer is refused only
// together with a size other than 0; with size 0 it stands for empty data.
TEST(Library, CallsThatAreRefused) {
    ArchiveBuilder b;
    b.addStored(0x82, 1, textOf("four"));
    const Bytes map = b.map();
    const ArchiveHandle archive = openInMemory(map, b.volume);
    // One byte less than the entry's 4, the nearest size that has to be refused.
    uint8_t small[3];
    EXPECT_EQ(readEntry(*archive, 0, small, sizeof small).status, Status::BufferTooSmall);
    EXPECT_EQ(readEntry(*archive, 0, nullptr, 4).status, Status::InvalidArgument);
    EXPECT_EQ(readEntry(*archive, 1, small, sizeof small).status, Status::NoSuchEntry);
    EntryHeader header;
    EXPECT_EQ(readEntryHeader(*archive, 9, header), Status::NoSuchEntry);
    size_t held = 0;
    EXPECT_EQ(readPackedBytes(*archive, 0, nullptr, 4, held), Status::InvalidArgument);
    Buffer buffer;
    EXPECT_EQ(readEntryAllocated(*archive, 5, buffer).status, Status::NoSuchEntry);
    EXPECT_EQ(buffer, nullptr);
    ArchiveHandle other;
    EXPECT_EQ(openArchiveInMemory(nullptr, 0, nullptr, 5, {}, other), Status::InvalidArgument);
    EXPECT_EQ(openArchiveInMemory(nullptr, 3, nullptr, 0, {}, other), Status::InvalidArgument);
    // Values outside the enumerations are refused, never taken for Auto.
    ArchiveOptions wrong;
    // 32 is a generation number but no codec, the kind of mix-up a cast lets through.
    wrong.unpacking = static_cast<Codec>(32);
    EXPECT_EQ(openArchiveInMemory(map.data(), map.size(), nullptr, 0, wrong, other), Status::InvalidArgument);
    // Cleared first, so that the next refusal can only come from the map format.
    wrong = {};
    wrong.mapFormat = static_cast<Generation>(3);
    EXPECT_EQ(openArchiveInMemory(map.data(), map.size(), nullptr, 0, wrong, other), Status::InvalidArgument);
    EXPECT_EQ(other, nullptr);
    // An empty map is a map with no directory: generation 1, nothing listed.
    EXPECT_EQ(openArchiveInMemory(nullptr, 0, nullptr, 0, {}, other), Status::Ok);
    EXPECT_TRUE(archiveEntries(*other).empty());
}

// The index found counts through the whole map: the entry of type 0x83 is number 2, behind both of
// type 0x82. Id 7 occurs under two types, so the id alone would not be enough to find it.
TEST(Library, FindsAnEntryByTypeAndId) {
    ArchiveBuilder b;
    b.addStored(0x82, 7, textOf("first"));
    b.addStored(0x82, 9, textOf("second"));
    b.addStored(0x83, 7, textOf("other type"));
    const ArchiveHandle archive = openInMemory(b.map(), b.volume);
    size_t index = 99;
    EXPECT_EQ(findEntry(*archive, 0x83, 7, index), Status::Ok);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(findEntry(*archive, 0x82, 9, index), Status::Ok);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(archiveEntry(*archive, index).id, 9);
    EXPECT_EQ(findEntry(*archive, 0x03, 7, index), Status::NoSuchEntry);  // the byte whole, top bit included
}

// Feeds the packer in small pieces and compares its running totals with the test's own sums after
// every step. The result is then decoded, to show that the pieces join into one valid stream.
TEST(Library, PackerTellsItsTotals) {
    const Bytes text = test::textLikeBytes(5000, 4);
    PackOptions options;
    options.dictionarySize = 1024;
    PackerHandle packer;
    ASSERT_EQ(createPacker(Codec::Dcl, options, packer), Status::Ok);
    Bytes out(dclImplodeBound(text.size(), options));
    size_t taken = 0;
    size_t made = 0;
    StreamStep step;
    do {
        // A step may take less than it is offered, so taken moves on by what was consumed and the
        // rest is offered again. Once the text is used up, give is 0 and the last-piece flag stays
        // true, which lets the packer hand out what it still holds in further steps of 50 bytes.
        const size_t give = std::min<size_t>(700, text.size() - taken);
        step = packStream(*packer, text.data() + taken, give, out.data() + made, 50, taken + give == text.size());
        taken += step.consumed;
        made += step.produced;
        const StreamTotals totals = packerTotals(*packer);
        EXPECT_EQ(totals.consumed, taken);
        EXPECT_EQ(totals.produced, made);
    } while (!step.finished && made + 50 <= out.size());
    ASSERT_TRUE(step.finished);
    const StreamTotals totals = packerTotals(*packer);
    EXPECT_TRUE(totals.headerDone);
    EXPECT_EQ(totals.literalMode, 0);
    // The dictionary size is 64 shifted left by this number: 64 << 4 = 1024, the size asked for.
    EXPECT_EQ(totals.dictionaryBits, 4);
    Bytes back(text.size());
    const DecodeResult r = dclExplode(out.data(), made, back.data(), back.size());
    EXPECT_EQ(r.status, Status::Ok);
    // The decoder has to use up every byte the packer made, so nothing may be left over after the
    // end marker.
    EXPECT_EQ(r.consumed, made);
    EXPECT_EQ(back, text);
}

// As with opening, null is refused when its size is not 0 and taken as empty when it is. Empty
// input is still not a success, because both codecs need an end marker.
TEST(Library, DecodersOnNullAndEmptyBuffers) {
    uint8_t out[4];
    EXPECT_EQ(lzsUnpack(nullptr, 3, out, 4).status, Status::InvalidArgument);
    EXPECT_EQ(lzsUnpack(out, 1, nullptr, 4).status, Status::InvalidArgument);
    EXPECT_EQ(dclExplode(nullptr, 3, out, 4).status, Status::InvalidArgument);
    EXPECT_EQ(dclExplode(out, 1, nullptr, 4).status, Status::InvalidArgument);
    // Nothing at all is a stream that ends before its end marker.
    EXPECT_EQ(lzsUnpack(nullptr, 0, nullptr, 0).status, Status::TruncatedInput);
    const DecodeResult dcl = dclExplode(nullptr, 0, nullptr, 0);
    EXPECT_EQ(dcl.status, Status::TruncatedInput);
    EXPECT_EQ(dcl.produced, 0u);
    // An end marker alone into no output at all.
    const uint8_t lzsEnd[] = {0xC0, 0x00};
    EXPECT_EQ(lzsUnpack(lzsEnd, sizeof lzsEnd, nullptr, 0).status, Status::Ok);
    // The first two bytes are the header, literal mode 0 and 4 dictionary bits, and the end marker
    // follows. With nothing to write, a null output of size 0 is enough.
    const uint8_t dclEnd[] = {0x00, 0x04, 0x01, 0xFF};
    EXPECT_EQ(dclExplode(dclEnd, sizeof dclEnd, nullptr, 0).status, Status::Ok);
}

// The comparison is by file, not by name or content: a hard link to the volume counts as the
// volume, while a separate copy with the same bytes does not. A path that does not exist is simply
// not the archive. The scratch directory has to be on a file system with hard links, or creating
// the link throws.
TEST(Library, TellsWhetherAPathIsTheArchiveBeingRead) {
    const test::ScratchDirectory dir;
    ArchiveBuilder b;
    b.addStored(0x82, 1, textOf("data"));
    test::writeFile(dir.file("a.map"), b.map());
    test::writeFile(dir.file("a.vol"), b.volume);
    test::writeFile(dir.file("other"), b.volume);
    std::filesystem::create_hard_link(dir.file("a.vol"), dir.file("linked"));
    ArchiveHandle archive;
    ASSERT_EQ(openArchive(dir.file("a.map").c_str(), dir.file("a.vol").c_str(), {}, archive), Status::Ok);
    EXPECT_TRUE(archiveReadsFile(*archive, dir.file("a.map").c_str()));
    EXPECT_TRUE(archiveReadsFile(*archive, dir.file("linked").c_str()));
    EXPECT_FALSE(archiveReadsFile(*archive, dir.file("other").c_str()));
    EXPECT_FALSE(archiveReadsFile(*archive, dir.file("missing").c_str()));
}

// Runs in a child process, because the limit on address space would otherwise stay in force for
// the tests that follow.
TEST(Library, NoMemoryWhenABufferCannotBeHad) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs an address space limit for a child process";
#else
    if (!test::kAddressSpaceLimits) GTEST_SKIP() << "needs an address space limit for a child process";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves address space of its own";
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // Clang is asked through __has_feature, GCC through the macros above. The test for the name
    // stands in its own #if, since a compiler without it could not parse the call.
    GTEST_SKIP() << "a sanitizer reserves address space of its own";
#endif
#endif
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    // 16 packed bytes that claim to unpack to 0xF0000000, about 3.75 GiB. The packed buffer can be
    // had under the limit of 256 MiB set below, the output buffer can't.
    b.add(2, 1, 0x10, 0xF0000000u, Bytes(16, 0));
    const Bytes map = b.map();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // A failed gtest check in the child would not reach the parent, so the outcome travels as the
    // exit code: 0 as expected, 1 a wrong result, 3 the limit could not be set, 4 the archive did
    // not open. _exit also keeps the child from flushing output copied from the parent or running
    // its exit handlers.
    if (child == 0) {
        const rlimit limit{256ul << 20, 256ul << 20};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        ArchiveHandle archive;
        if (openArchiveInMemory(map.data(), map.size(), b.volume.data(), b.volume.size(), {}, archive) != Status::Ok)
            _exit(4);
        Buffer buffer;
        const EntryRead read = readEntryAllocated(*archive, 0, buffer);
        // The read still reports the header and tells which buffer was lacking: the packed one has
        // a size, the output one is 0.
        _exit(read.status == Status::NoMemory && buffer == nullptr && read.header.unpackedSize == 0xF0000000u &&
                      read.packedBuffer != 0 && read.outputBuffer == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal fails here too, as WIFEXITED is false then. The raw status is
    // printed to tell the cases apart.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

}  // namespace
}  // namespace ploxen
