// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Reading a resource archive: a map that indexes the resources by type and
// id, and a volume that holds each resource behind a short header, stored
// or packed. Two generations of the layout exist, numbered 1 and 32.
//
// Map: a header of 3-byte directory descriptors (type byte, 16-bit offset),
// ended by a descriptor of type 0xFF, then per type a directory of entries:
// 5 bytes in generation 1 (16-bit id, 24-bit volume offset / 2), 6 bytes in
// generation 32 (16-bit id, 32-bit volume offset). Volume: at each entry's
// offset a header of 9 bytes (generation 1: 16-bit packed and unpacked
// sizes at bytes 3 and 5) or 13 bytes (generation 32: 32-bit sizes at bytes
// 3 and 7), then the packed bytes. All integers are little-endian.
//
// An open archive is never changed: any number of threads may read it at
// once. Files are read with positioned reads, so no lock is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "common/codecs.h"
#include "common/status.h"

namespace ploxen::core {

// A generation: 0 while unset (automatic), else 1 or 32.
constexpr int32_t kFormatUnset = 0;
constexpr int32_t kFormat1 = 1;
constexpr int32_t kFormat32 = 32;

// What the caller fixes; each unset field is filled as the program does:
// the map format from the map's first type byte (top bit set: 1, else 32),
// the volume format from the map format, the unpacking mode from the volume
// format (generation 1 packs with DCL, 32 with LZS). Any other value is
// InvalidArgument.
struct ArchiveOptions {
    int32_t mapFormat = kFormatUnset;
    int32_t volumeFormat = kFormatUnset;
    Codec unpacking = Codec::Unset;
    // With no volume path: look for the default volume name in the map's
    // folder instead of the current directory.
    bool volumeBesideMap = false;
    // The volume is only a candidate (the judge's): anything but a regular
    // file is taken as no volume, without waiting on it.
    bool regularVolumeOnly = false;
};

// The settings an archive was opened with, every one of them filled.
struct ArchiveLayout {
    int32_t mapFormat = kFormat1;
    int32_t volumeFormat = kFormat1;
    Codec unpacking = Codec::Dcl;
    bool mapFormatDetected = false;  // the map format came from the map, not the options
    int32_t entryLength = 5;         // bytes of a map entry: 5 (generation 1) or 6
};

// The codec a generation's volume packs its entries with.
constexpr Codec generationCodec(int32_t volumeFormat) noexcept {
    return volumeFormat == kFormat1 ? Codec::Dcl : Codec::Lzs;
}

// The volume name a generation uses when none is given: "resource.000"
// (1) or "reszeb.000" (32).
const char* defaultVolumeName(int32_t volumeFormat) noexcept;

// One directory, in map order. Its length runs to the next descriptor's
// offset, kept to 16 bits. Damaged maps: a directory whose entries run past
// the end of the map holds the whole entries the map has; bytes of its
// length that make no whole entry held by the map are its hole. A header
// with no terminator (256 descriptors, or a map cut short) ends the last
// directory where the last descriptor read points.
struct Directory {
    uint8_t type = 0;
    uint16_t offset = 0;      // in the map
    uint16_t length = 0;      // bytes
    uint32_t firstEntry = 0;  // index of its first entry among all entries
    uint32_t entryCount = 0;  // whole entries the map holds
    uint32_t holeBytes = 0;   // bytes of its length that hold no whole entry
};

// One entry, in map order (directory by directory). The listing numbers
// them from 1; the library indexes them from 0.
struct Entry {
    uint8_t type = 0;  // its directory's type byte
    uint16_t id = 0;
    uint32_t volumeOffset = 0;
    uint32_t directory = 0;  // its directory's index
};

// The sizes an entry's header gives. An entry whose packed size is below its
// unpacked size is decoded with the archive's unpacking mode, any other is
// copied, cut to the unpacked size. `packedToRead` is what reading it takes
// from the volume: the packed bytes it uses, of those only the ones the
// volume holds where its size is known (a volume that tells no size, such
// as a character device, is read up to the packed size). Header bytes the
// volume does not hold read as 0.
struct EntryHeader {
    uint32_t packedSize = 0;
    uint32_t unpackedSize = 0;
    uint32_t packedToRead = 0;
    bool decoded = false;      // goes through the decoder
    bool volumeShort = false;  // the volume holds less than the header and the bytes it uses
};

// The outcome of reading one entry.
//   status: Ok (whole), VolumeShort, a decoder fault (which wins over
//   VolumeShort), SizeMismatch (the stream ended cleanly before the
//   header's unpacked size), NoVolume, NoMemory, NoSuchEntry or
//   BufferTooSmall.
// Output bytes that nothing produced are left untouched: a caller that saves the
// entry may leave them as a hole, and a damaged entry costs no memory
// beyond the bytes its volume holds.
struct EntryRead {
    Status status = Status::Ok;
    EntryHeader header;
    uint32_t packedHeld = 0;  // packed bytes read from the volume
    size_t produced = 0;      // output bytes written, from the start
    DclResult dcl;            // for a DCL-decoded entry: its header bytes (status and produced repeat the above)
};

// An open archive. Opaque: read through the functions below.
struct Archive;
struct ArchiveCloser {
    void operator()(Archive* archive) const noexcept;
};
using ArchiveHandle = std::unique_ptr<Archive, ArchiveCloser>;

// Opens an archive from files, their paths in UTF-8 on every system (on
// Windows too, where any name can be opened). `volumePath` null takes the generation's
// default name, looked up in the current directory as the program does.
// A map that can't be opened (or is a directory) gives CannotOpen; a volume
// that can't be opened is no error: the archive lists, and each entry read
// gives NoVolume. Only the first 128 KiB of the map are read, all a map's
// 16-bit offsets can reach.
Status openArchive(const char* mapPath, const char* volumePath, const ArchiveOptions& options,
                   ArchiveHandle& archive) noexcept;

// Opens an archive from the bytes of both files. The map's bytes are copied;
// the volume's are read in place and must outlive the archive. A null
// volume with size 0 stands for a volume that can't be opened.
Status openArchiveInMemory(std::span<const uint8_t> map, const uint8_t* volume, size_t volumeSize,
                           const ArchiveOptions& options, ArchiveHandle& archive) noexcept;

ArchiveLayout archiveLayout(const Archive& archive) noexcept;
// The volume's name as opened or tried ("" for an archive in memory).
const char* archiveVolumeName(const Archive& archive) noexcept;
bool archiveHasVolume(const Archive& archive) noexcept;
std::span<const Directory> archiveDirectories(const Archive& archive) noexcept;
std::span<const Entry> archiveEntries(const Archive& archive) noexcept;

// What the map's header looked like, for telling a map from another file.
struct MapShape {
    uint64_t size = 0;           // bytes of the map file
    bool sizeKnown = false;      // false for a pipe or a character device
    uint32_t descriptors = 0;    // whole descriptors read, the terminator included
    bool terminated = false;     // the header ended with a terminator
};
MapShape archiveMapShape(const Archive& archive) noexcept;

// The volume's size in bytes; false where it can't be told (no volume, a
// pipe, a character device).
bool archiveVolumeSize(const Archive& archive, uint64_t& size) noexcept;

// Whether `path` names the map or the volume being read, through links
// included; a program that writes files checks it before it replaces one.
bool archiveReadsFile(const Archive& archive, const char* path) noexcept;

// The same for a file already open (a descriptor on POSIX systems, a HANDLE
// on Windows): a program checks the very file it opened for output, before
// it empties it, with no second open and no moment between check and use.
bool archiveReadsOpenFile(const Archive& archive, intptr_t systemHandle) noexcept;

// The index of the first entry, in map order, with this type byte and id;
// NoSuchEntry when none has them.
Status findEntry(const Archive& archive, uint8_t typeByte, uint16_t id, size_t& index) noexcept;

// The sizes of an entry's header. NoSuchEntry, NoVolume, or Ok.
Status readEntryHeader(const Archive& archive, size_t entry, EntryHeader& header) noexcept;

// The same header read as the other volume format would lay it out (kFormat1
// or kFormat32; InvalidArgument otherwise): what a tool that judges the
// volume format reads, at most 13 bytes an entry.
Status readEntryHeaderAs(const Archive& archive, size_t entry, int32_t volumeFormat,
                         EntryHeader& header) noexcept;

// Reads up to `size` of the entry's packed bytes (normally
// header.packedToRead) into `packed` and sets `held` to how many the volume
// gave. NoSuchEntry, NoVolume, InvalidArgument, VolumeShort when it gave
// fewer than asked, or Ok.
Status readPackedBytes(const Archive& archive, size_t entry, uint8_t* packed, size_t size,
                       size_t& held) noexcept;

// Copies or decodes `held` packed bytes of an entry with this header into
// `output` of `outputSize` bytes, which must hold header.unpackedSize
// (BufferTooSmall otherwise).
EntryRead unpackEntry(const Archive& archive, const EntryHeader& header, const uint8_t* packed,
                      size_t held, uint8_t* output, size_t outputSize) noexcept;

// The three steps in one: reads an entry into the caller's buffer, which
// must hold its unpacked size (readEntryHeader tells it).
EntryRead readEntry(const Archive& archive, size_t entry, uint8_t* output, size_t outputSize) noexcept;

// A buffer the library allocated, released with freeBuffer.
struct BufferFree {
    void operator()(uint8_t* buffer) const noexcept;
};
using Buffer = std::unique_ptr<uint8_t[], BufferFree>;

// The buffers readEntryAllocated asked for, in the order it asks: the packed
// bytes' (as many as the volume holds), then the output's. 0 for one it did
// not get or did not ask for (after the packed buffer fails it asks for no
// output buffer). For messages only: by the time the call returns each is
// released or handed over.
struct BufferAddresses {
    uintptr_t packed = 0;
    uintptr_t output = 0;
};

// Reads an entry into a buffer of its unpacked size that the library
// allocates (at least one byte, so an empty entry has a buffer too).
// `tried`, when given, gets the addresses of the buffers asked for.
EntryRead readEntryAllocated(const Archive& archive, size_t entry, Buffer& output,
                             BufferAddresses* tried = nullptr) noexcept;

// ---- Judging the archive ----
// The formats do not say which generation or packing they are, and a wrong
// setting reads as plausible garbage. These rules name the likely mistake
// from what the map, the volume's size and the entries read so far show.

// What reading entries showed, added up by the caller entry by entry.
struct Tallies {
    uint64_t decoded = 0;              // entries that went through the decoder
    uint64_t decodedBadly = 0;         // of them, stopped by a fault or ending at another size
    uint64_t checked = 0;              // entries whose header was checked against the volume
    uint64_t volumeFormatMisfits = 0;  // of them, wrong for the volume format in use and right the other way
};

// Counts one entry's read: whether it was decoded, and cleanly.
void tallyDecoding(const EntryRead& read, Tallies& tallies) noexcept;

// Checks one entry's header against the volume format in use: one that
// cannot be right (packed bytes with nothing to unpack, or reaching past
// the volume's end or into the next entry) and is right read the other
// way is a misfit.
void tallyHeader(const Archive& archive, size_t entry, const EntryHeader& header, Tallies& tallies) noexcept;

enum class HintKind : int32_t {
    NotAMap = 1,            // `detail`: a MapFault
    MapEntrySize = 2,       // the directories hold whole entries of the other map format's size
    VolumeEmpty = 3,        // the volume holds no byte
    EntriesPastVolume = 4,  // most entries start past the volume's end
    VolumeFormat = 5,       // most checked headers fit the other volume format only
    Unpacking = 6,          // most decoded entries came out wrong
    OneFile = 7,            // the volume is the map itself (a reading's judgement alone)
};

enum class MapFault : int32_t {
    TooLarge = 1,               // larger than a map's 16-bit offsets reach
    NoEndMarker = 2,            // the directory table has no terminator
    DirectoryInTable = 3,       // a directory starts inside the table
    DirectoriesOutOfOrder = 4,  // a directory's length wraps past 16 bits
    DirectoryPastEnd = 5,       // a directory starts past the file's end
};

// `suggested` is the setting to try: the map format for MapEntrySize and
// EntriesPastVolume, the volume format for VolumeFormat, the codec for
// Unpacking. `count` of `of`: entries past the volume's end of all entries,
// misfits of checked headers, bad decodes of decoded entries.
struct Hint {
    HintKind kind = HintKind::NotAMap;
    int32_t detail = 0;
    int32_t suggested = 0;
    uint64_t count = 0;
    uint64_t of = 0;
    uint64_t volumeSize = 0;  // EntriesPastVolume
};

// The hints that apply, in the order a reader should see them; writes up to
// `capacity` and returns how many apply. `tallies` is optional: without it
// only the map and the volume's size are judged. A map that is no map gets
// that one hint of the map's rules.
size_t archiveHints(const Archive& archive, const Tallies* tallies, Hint* hints, size_t capacity) noexcept;

// ---- Judging the settings before opening ----

// The map to judge: a path (UTF-8), or its bytes.
struct JudgedMap {
    const char* path = nullptr;
    std::span<const uint8_t> bytes;
};

// A candidate volume: a path when the map is given by path, else bytes.
struct JudgedVolume {
    const char* path = nullptr;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// What the chosen settings read on their sample.
struct JudgedCounts {
    uint64_t entries = 0;        // entries the map lists
    uint64_t sampled = 0;        // entries whose place and header were checked
    uint64_t pastVolume = 0;     // of them, starting past the volume's end
    uint64_t cutShort = 0;       // of them, starting inside it with its end before theirs
    uint64_t wrongHeaders = 0;   // of them, headers that can't be right for the volume format
    uint64_t decodesTried = 0;   // packed entries decoded
    uint64_t decodesFailed = 0;  // of them, stopped by a fault or ending at another size
    uint64_t furthest = 0;       // the furthest volume byte the sampled entries reach
};

// Sampled entries that read clean: inside the volume, with a header that
// fits and, of those decoded, whole.
constexpr uint64_t readClean(const JudgedCounts& c) noexcept {
    return c.sampled - c.pastVolume - c.wrongHeaders - c.decodesFailed;
}

enum class Verdict : int32_t {
    Clean = 0,              // the chosen settings read the archive
    NotAMap = 1,            // `detail`: a MapFault; the map format is the default
    NoVolume = 2,           // no candidate could be read
    EntriesPastVolume = 3,  // under every setting, many entries start past the volume's end
    HeadersWrong = 4,       // under every setting, many headers can't be right
    DecodesFail = 5,        // under every setting, many packed entries fail to decode
    Undecided = 6,          // both unpacking modes read the sample alike: more packed entries would tell
    OtherLayout = 7,        // every entry inside the volume, yet most headers fit no volume format
};

struct Judgement {
    int32_t mapFormat = kFormat1;
    int32_t volumeFormat = kFormat1;
    Codec unpacking = Codec::Dcl;
    size_t volume = SIZE_MAX;  // the chosen candidate
    Verdict verdict = Verdict::NoVolume;
    int32_t detail = 0;
    uint64_t volumeSize = 0;
    JudgedCounts counts;
};

// Finds the settings under which the archive reads cleanest: most sampled
// entries that read clean, then fewest past the volume's end, then fewest
// headers that can't be right, then fewest failed sample decodes; ties
// keep the program's defaults and the earlier candidate. Settings `fixed`
// gives (not unset) are not varied. The verdict is honest: when even the
// best reads badly it says how, and it is clean only on evidence (a
// packed entry of the sample read whole or, past 64 KiB, for its first 64
// KiB). At most a few thousand headers and 32 decodes (2 MiB of output)
// per combination, whatever the archive's size. CannotOpen when the map
// can't be opened; InvalidArgument for a wrong fixed setting; NoMemory.
Status judgeArchive(const JudgedMap& map, std::span<const JudgedVolume> volumes, const ArchiveOptions& fixed,
                    Judgement& judgement) noexcept;

// ---- Judging a reading ----
// One answer to "did this archive read right, and if not, what does?",
// for every face to word: the rules first, from what the reading showed
// (the map, the volume's size, the tallies of the entries read); then, only
// when they or the flags call for it, every setting tried on a sample, on
// the archive's own volume and, if asked, on the files beside the map that
// may be the volume. A sound reading costs nothing more: no volume byte is
// read and no folder listed.

constexpr uint32_t kJudgeAlways = 1;     // judge the sample even when the reading showed nothing wrong
constexpr uint32_t kJudgeBesideMap = 2;  // also try the files beside the map (an archive of files)

enum class Proposal : int32_t {
    None = 0,      // nothing reads better than the reading did (or nothing was judged)
    Settings = 1,  // the chosen settings, or volume, read the archive where the reading's did not
    Swapped = 2,   // the map given is a volume: the map beside it reads with it as its volume
};

// The files beside a map that may be its volume, at most this many.
constexpr size_t kMostCandidates = 16;
// The longest path a judgement names, with its 0.
constexpr size_t kJudgedPathRoom = 4096;

struct ReadingJudgement {
    Judgement best;         // what the best settings read; best.volume indexes the candidates tried
    HintKind reading{};     // the rule the reading broke, or 0 when it broke none
    int32_t readingDetail = 0;
    int32_t readingSuggested = 0;
    uint64_t readingCount = 0;
    uint64_t readingOf = 0;
    bool judged = false;    // the sample was judged (else `best` holds the reading's own settings)
    Proposal proposal = Proposal::None;
    uint32_t candidates = 0;  // volumes tried
    // The files of the best reading: the map (where it is not the one the
    // archive was opened with, Swapped) and the volume, paths as the map's
    // path names its folder; empty where there is none or for bytes.
    char map[kJudgedPathRoom] = {};
    char volume[kJudgedPathRoom] = {};
};

// Judges the reading of an open archive. `tallies` is optional. NoMemory,
// or Ok.
Status judgeReading(const Archive& archive, const Tallies* tallies, uint32_t flags,
                    ReadingJudgement& judgement) noexcept;

}  // namespace ploxen::core
