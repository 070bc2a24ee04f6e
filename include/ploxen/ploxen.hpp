// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// libploxen, the C++ interface (C++17): a thin layer over the C interface
// (ploxen.h), inline in this header, so that a program built with any C++
// compiler and standard library can use it with the shared library, which
// exports the C names alone. Every call that can fail returns a Status.
// Nothing here throws, but for the three calls that return a std::vector
// (archiveDirectories, archiveEntries, archiveHints), which allocate as
// the standard library does: std::bad_alloc where memory runs out.
//
// The archive: a map that indexes resources by type and id, and a volume
// that holds each resource behind a short header, stored or packed. Two
// generations of the layout exist, numbered 1 and 32. An open archive is
// never changed: any number of threads may read it at once.
//
// The formats: LZS, a bit string read most significant bit first of
// literals and copies that reach up to 2047 bytes back; and PKWARE DCL
// implode, a literal-mode byte, a dictionary-size byte, then a bit string
// read least significant bit first of literals (plain or coded) and copies.
// Both end with an end marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ploxen/ploxen.h"

namespace ploxen {

namespace detail {
// A C struct with its struct_size set and every other field zero.
template <typename T>
T sized() noexcept {
    T value{};
    value.struct_size = sizeof(T);
    return value;
}
}  // namespace detail

// ---- Outcomes and versions ----

// The values are those of ploxen_status.
enum class Status : int32_t {
    Ok = PLOXEN_OK,
    TruncatedInput = PLOXEN_TRUNCATED_INPUT,
    OutputOverflow = PLOXEN_OUTPUT_OVERFLOW,
    DictionaryUnderflow = PLOXEN_DICTIONARY_UNDERFLOW,
    DictionarySizeOutOfRange = PLOXEN_DICTIONARY_SIZE_OUT_OF_RANGE,
    UnknownLiteral = PLOXEN_UNKNOWN_LITERAL,
    UnknownLength = PLOXEN_UNKNOWN_LENGTH,
    UnknownDistance = PLOXEN_UNKNOWN_DISTANCE,
    VolumeShort = PLOXEN_VOLUME_SHORT,
    NoVolume = PLOXEN_NO_VOLUME,
    NoMemory = PLOXEN_NO_MEMORY,
    CannotOpen = PLOXEN_CANNOT_OPEN,
    InvalidArgument = PLOXEN_INVALID_ARGUMENT,
    NoSuchEntry = PLOXEN_NO_SUCH_ENTRY,
    BufferTooSmall = PLOXEN_BUFFER_TOO_SMALL,
    SizeMismatch = PLOXEN_SIZE_MISMATCH,
    SizeUnknown = PLOXEN_SIZE_UNKNOWN,
};

inline Status toStatus(int32_t status) noexcept { return static_cast<Status>(status); }

// A short English text for the status, for messages of the caller's own.
inline const char* statusText(Status status) noexcept { return ploxen_status_text(static_cast<int>(status)); }

// What went wrong with a stream that did not unpack, and why input is no
// DCL stream ("" when it is one), in the words every face of the project
// uses (see ploxen_stream_fault_text, ploxen_dcl_header_fault_text).
inline std::string streamFaultText(Status status, uint64_t start, uint64_t consumed) {
    std::string text(ploxen_stream_fault_text(static_cast<int>(status), start, consumed, nullptr, 0), '\0');
    ploxen_stream_fault_text(static_cast<int>(status), start, consumed, text.data(), text.size() + 1);
    return text;
}
inline std::string dclHeaderFaultText(const void* bytes, size_t given, uint64_t start) {
    std::string text(ploxen_dcl_header_fault_text(bytes, given, start, nullptr, 0), '\0');
    ploxen_dcl_header_fault_text(bytes, given, start, text.data(), text.size() + 1);
    return text;
}

// Whether the status says a packed stream is damaged (TruncatedInput to UnknownDistance).
constexpr bool isDecoderFault(Status status) noexcept {
    return status >= Status::TruncatedInput && status <= Status::UnknownDistance;
}

// The library's version at run time ("1.0.0", 10000); PLOXEN_VERSION_TEXT
// and PLOXEN_VERSION_NUMBER give the one compiled against.
inline const char* versionText() noexcept { return ploxen_version(); }
inline uint32_t versionNumber() noexcept { return ploxen_version_number(); }
// Whether the library run with has the major version this header has.
inline bool versionCompatible() noexcept { return ploxen_version_compatible(PLOXEN_VERSION_NUMBER) == 1; }
// Whether the library run with is this header's version or a later one of
// the same major version: the check a program makes at start. Since 1.2.
inline bool versionCheck() noexcept { return PLOXEN_VERSION_CHECK() == 1; }

// ---- Generations and codecs ----

enum class Generation : int32_t {
    Auto = PLOXEN_GENERATION_AUTO,  // options only
    One = PLOXEN_GENERATION_1,
    ThirtyTwo = PLOXEN_GENERATION_32,
};

enum class Codec : int32_t {
    Auto = PLOXEN_CODEC_AUTO,  // archive options only: the volume generation's
    Lzs = PLOXEN_LZS,
    Dcl = PLOXEN_DCL,
};

// ---- Type catalogue ----
// The type byte is used whole, top bit included: the two generations number
// their types differently.

// The type name and the three-character extension, or nullptr for none.
inline const char* typeName(uint8_t typeByte) noexcept { return ploxen_type_name(typeByte); }
inline const char* typeExtension(uint8_t typeByte) noexcept { return ploxen_type_extension(typeByte); }

// "<id>.<extension>" ("5.x3c" for a type with no extension), with its NUL,
// when it fits in `size` bytes (kOutputFileNameSize always do); returns its
// length without the NUL.
constexpr size_t kOutputFileNameSize = 16;
inline size_t outputFileName(uint16_t id, uint8_t typeByte, char* name, size_t size) noexcept {
    return ploxen_output_file_name(id, typeByte, name, size);
}

// The type header a saved resource may start with (26 bytes for views, 4 for
// pics, 2 otherwise), written to `header` of kTypeHeaderMaxSize bytes.
constexpr size_t kTypeHeaderMaxSize = 26;
inline size_t typeHeader(uint8_t typeByte, uint8_t* header) noexcept { return ploxen_type_header(typeByte, header); }

// ---- Decoders ----
// Each stays within both sizes, and writes nothing outside the produced bytes.

struct DecodeResult {
    Status status = Status::Ok;  // Ok once the end marker is reached, else the fault that stopped decoding
    size_t produced = 0;         // bytes written from the start of the output
    size_t consumed = 0;         // where the stream stopped; bytes after it follow the stream
    int32_t literalMode = 0;     // DCL: header byte 0 as a signed byte; 0 plain, else coded literals
    int32_t dictionaryBits = 0;  // DCL: header byte 1 as a signed byte; 4, 5 or 6 when well formed
};

namespace detail {
inline DecodeResult decodeResult(const ploxen_decode_result& r) noexcept {
    return DecodeResult{toStatus(r.status), r.produced, r.consumed, r.literal_mode, r.dictionary_bits};
}
}  // namespace detail

inline DecodeResult lzsUnpack(const uint8_t* packed, size_t packedSize, uint8_t* output, size_t outputSize) noexcept {
    auto r = detail::sized<ploxen_decode_result>();
    r.status = ploxen_lzs_unpack(packed, packedSize, output, outputSize, &r);
    return detail::decodeResult(r);
}

inline DecodeResult dclExplode(const uint8_t* packed, size_t packedSize, uint8_t* output, size_t outputSize) noexcept {
    auto r = detail::sized<ploxen_decode_result>();
    r.status = ploxen_dcl_explode(packed, packedSize, output, outputSize, &r);
    return detail::decodeResult(r);
}

// A literal-mode byte from 2 to 127, which still selects coded literals.
constexpr bool dclLiteralModeStrange(int32_t literalMode) noexcept { return literalMode > 1; }
// A dictionary size other than 4, 5 or 6.
constexpr bool dclDictionarySizeStrange(int32_t dictionaryBits) noexcept {
    return dictionaryBits < 4 || dictionaryBits > 6;
}

// ---- Streams that arrive in pieces ----

struct StreamStep {
    Status status = Status::Ok;  // Ok while the stream goes on and once it ends cleanly; else its fault
    size_t consumed = 0;         // input bytes taken by this call
    size_t produced = 0;         // output bytes written by this call
    bool finished = false;       // the stream has ended and all its output has been given
};

struct StreamTotals {
    uint64_t consumed = 0;    // input bytes taken; an unpacker's, once finished, end where the stream stopped
    uint64_t produced = 0;    // output bytes so far
    bool headerDone = false;  // DCL: the two header bytes have been read or written
    int32_t literalMode = 0;
    int32_t dictionaryBits = 0;
};

namespace detail {
inline StreamStep streamStep(const ploxen_stream_step& s) noexcept {
    return StreamStep{toStatus(s.status), s.consumed, s.produced, s.finished != 0};
}
inline StreamTotals streamTotals(const ploxen_stream_totals& t) noexcept {
    return StreamTotals{t.consumed, t.produced, t.header_done != 0, t.literal_mode, t.dictionary_bits};
}
}  // namespace detail

using Unpacker = ploxen_unpacker;
struct UnpackerCloser {
    void operator()(Unpacker* unpacker) const noexcept { ploxen_unpacker_free(unpacker); }
};
using UnpackerHandle = std::unique_ptr<Unpacker, UnpackerCloser>;

// A decoder for one stream (Codec::Lzs or Codec::Dcl).
inline Status createUnpacker(Codec codec, UnpackerHandle& unpacker) noexcept {
    ploxen_unpacker* made = nullptr;
    const Status status = toStatus(ploxen_unpacker_create(static_cast<int>(codec), &made));
    unpacker.reset(made);
    return status;
}

// Takes input and gives output, as much as both allow; call again until
// finished. `lastInput` says no input follows these bytes.
inline StreamStep unpackStream(Unpacker& unpacker, const uint8_t* input, size_t inputSize, uint8_t* output,
                               size_t outputSize, bool lastInput) noexcept {
    auto s = detail::sized<ploxen_stream_step>();
    s.status = ploxen_unpacker_step(&unpacker, input, inputSize, output, outputSize, lastInput ? 1 : 0, &s);
    return detail::streamStep(s);
}

inline StreamTotals unpackerTotals(const Unpacker& unpacker) noexcept {
    auto t = detail::sized<ploxen_stream_totals>();
    ploxen_unpacker_totals(&unpacker, &t);
    return detail::streamTotals(t);
}

// ---- Packing ----

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 9;
constexpr int kDefaultLevel = 6;

struct PackOptions {
    int level = kDefaultLevel;       // 1 (fastest) to 9 (smallest)
    bool codedLiterals = false;      // DCL: literals coded with the literal table (for text)
    uint32_t dictionarySize = 4096;  // DCL: 1024, 2048 or 4096 bytes
};

struct PackResult {
    Status status = Status::Ok;  // OutputOverflow when the output is too small (use the bound)
    size_t produced = 0;
};

namespace detail {
inline ploxen_pack_options packOptions(const PackOptions& o) noexcept {
    auto c = sized<ploxen_pack_options>();
    c.level = o.level;
    c.coded_literals = o.codedLiterals ? 1 : 0;
    c.dictionary_size = o.dictionarySize;
    return c;
}
}  // namespace detail

// The largest stream the packers write for `size` bytes; 0 when too large.
inline size_t lzsPackBound(size_t size) noexcept { return ploxen_lzs_pack_bound(size); }
inline size_t dclImplodeBound(size_t size, const PackOptions& options = {}) noexcept {
    const ploxen_pack_options c = detail::packOptions(options);
    return ploxen_dcl_implode_bound(size, &c);
}

inline PackResult lzsPack(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize,
                          const PackOptions& options = {}) noexcept {
    const ploxen_pack_options c = detail::packOptions(options);
    PackResult r;
    r.status = toStatus(ploxen_lzs_pack(input, inputSize, output, outputSize, &c, &r.produced));
    return r;
}

inline PackResult dclImplode(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize,
                             const PackOptions& options = {}) noexcept {
    const ploxen_pack_options c = detail::packOptions(options);
    PackResult r;
    r.status = toStatus(ploxen_dcl_implode(input, inputSize, output, outputSize, &c, &r.produced));
    return r;
}

using Packer = ploxen_packer;
struct PackerCloser {
    void operator()(Packer* packer) const noexcept { ploxen_packer_free(packer); }
};
using PackerHandle = std::unique_ptr<Packer, PackerCloser>;

inline Status createPacker(Codec codec, const PackOptions& options, PackerHandle& packer) noexcept {
    const ploxen_pack_options c = detail::packOptions(options);
    ploxen_packer* made = nullptr;
    const Status status = toStatus(ploxen_packer_create(static_cast<int>(codec), &c, &made));
    packer.reset(made);
    return status;
}

inline StreamStep packStream(Packer& packer, const uint8_t* input, size_t inputSize, uint8_t* output,
                             size_t outputSize, bool lastInput) noexcept {
    auto s = detail::sized<ploxen_stream_step>();
    s.status = ploxen_packer_step(&packer, input, inputSize, output, outputSize, lastInput ? 1 : 0, &s);
    return detail::streamStep(s);
}

inline StreamTotals packerTotals(const Packer& packer) noexcept {
    auto t = detail::sized<ploxen_stream_totals>();
    ploxen_packer_totals(&packer, &t);
    return detail::streamTotals(t);
}

// ---- Archives ----

// What the caller fixes; each Auto is filled as the program does.
struct ArchiveOptions {
    Generation mapFormat = Generation::Auto;
    Generation volumeFormat = Generation::Auto;
    Codec unpacking = Codec::Auto;
    bool volumeBesideMap = false;  // no volume path: the default name in the map's folder
};

// The settings an archive was opened with, every one of them filled.
struct ArchiveLayout {
    Generation mapFormat = Generation::One;
    Generation volumeFormat = Generation::One;
    Codec unpacking = Codec::Dcl;
    bool mapFormatDetected = false;  // the map format came from the map
    int32_t entryLength = 5;         // bytes of a map entry: 5 or 6
};

struct Directory {
    uint8_t type = 0;
    uint16_t offset = 0;
    uint16_t length = 0;
    uint32_t firstEntry = 0;
    uint32_t entryCount = 0;
    uint32_t holeBytes = 0;
};

struct Entry {
    uint8_t type = 0;
    uint16_t id = 0;
    uint32_t volumeOffset = 0;
    uint32_t directory = 0;
};

struct EntryHeader {
    uint32_t packedSize = 0;
    uint32_t unpackedSize = 0;
    uint32_t packedToRead = 0;
    bool decoded = false;
    bool volumeShort = false;
};

struct MapShape {
    uint64_t size = 0;
    bool sizeKnown = false;
    uint32_t descriptors = 0;
    bool terminated = false;
};

struct EntryRead {
    Status status = Status::Ok;
    EntryHeader header;
    uint32_t packedHeld = 0;
    size_t produced = 0;
    int32_t literalMode = 0;  // DCL-decoded entries: the stream's header bytes
    int32_t dictionaryBits = 0;
    uintptr_t packedBuffer = 0;  // readEntryAllocated on NoMemory: the buffers asked for
    uintptr_t outputBuffer = 0;
};

using Archive = ploxen_archive;
struct ArchiveCloser {
    void operator()(Archive* archive) const noexcept { ploxen_archive_close(archive); }
};
using ArchiveHandle = std::unique_ptr<Archive, ArchiveCloser>;

struct BufferFree {
    void operator()(uint8_t* buffer) const noexcept { ploxen_free(buffer); }
};
using Buffer = std::unique_ptr<uint8_t[], BufferFree>;

namespace detail {
inline ploxen_archive_options archiveOptions(const ArchiveOptions& o) noexcept {
    auto c = sized<ploxen_archive_options>();
    c.map_format = static_cast<int32_t>(o.mapFormat);
    c.volume_format = static_cast<int32_t>(o.volumeFormat);
    c.unpacking = static_cast<int32_t>(o.unpacking);
    c.volume_beside_map = o.volumeBesideMap ? 1 : 0;
    return c;
}
inline EntryHeader entryHeader(const ploxen_entry_header& c) noexcept {
    return EntryHeader{c.packed_size, c.unpacked_size, c.packed_to_read, c.decoded != 0, c.volume_short != 0};
}
inline ploxen_entry_header entryHeaderToC(const EntryHeader& h) noexcept {
    auto c = sized<ploxen_entry_header>();
    c.packed_size = h.packedSize;
    c.unpacked_size = h.unpackedSize;
    c.packed_to_read = h.packedToRead;
    c.decoded = h.decoded ? 1 : 0;
    c.volume_short = h.volumeShort ? 1 : 0;
    return c;
}
inline EntryRead entryRead(const ploxen_entry_read& c) noexcept {
    EntryRead r;
    r.status = toStatus(c.status);
    r.header.packedSize = c.packed_size;
    r.header.unpackedSize = c.unpacked_size;
    r.header.packedToRead = c.packed_to_read;
    r.header.decoded = c.decoded != 0;
    r.header.volumeShort = c.volume_short != 0;
    r.packedHeld = c.packed_held;
    r.produced = c.produced;
    r.literalMode = c.literal_mode;
    r.dictionaryBits = c.dictionary_bits;
    r.packedBuffer = c.packed_buffer;
    r.outputBuffer = c.output_buffer;
    return r;
}
}  // namespace detail

// "resource.000" (generation 1) or "reszeb.000" (32); nullptr for Auto.
inline const char* defaultVolumeName(Generation volumeFormat) noexcept {
    return ploxen_default_volume_name(static_cast<int>(volumeFormat));
}

// Opens an archive from files (UTF-8 paths). `volumePath` null takes the
// generation's default name. A volume that can't be opened is no error:
// each entry read gives NoVolume.
inline Status openArchive(const char* mapPath, const char* volumePath, const ArchiveOptions& options,
                          ArchiveHandle& archive) noexcept {
    const ploxen_archive_options c = detail::archiveOptions(options);
    ploxen_archive* opened = nullptr;
    const Status status = toStatus(ploxen_archive_open(mapPath, volumePath, &c, &opened));
    archive.reset(opened);
    return status;
}

// From bytes in memory: the map's are copied, the volume's are read in
// place and must outlive the archive (null with size 0: no volume).
inline Status openArchiveInMemory(const uint8_t* map, size_t mapSize, const uint8_t* volume, size_t volumeSize,
                                  const ArchiveOptions& options, ArchiveHandle& archive) noexcept {
    const ploxen_archive_options c = detail::archiveOptions(options);
    ploxen_archive* opened = nullptr;
    const Status status = toStatus(ploxen_archive_open_memory(map, mapSize, volume, volumeSize, &c, &opened));
    archive.reset(opened);
    return status;
}

inline ArchiveLayout archiveLayout(const Archive& archive) noexcept {
    auto c = detail::sized<ploxen_layout>();
    ploxen_archive_layout(&archive, &c);
    return ArchiveLayout{static_cast<Generation>(c.map_format), static_cast<Generation>(c.volume_format),
                         static_cast<Codec>(c.unpacking), c.map_format_detected != 0, c.entry_length};
}

inline const char* archiveVolumeName(const Archive& archive) noexcept { return ploxen_archive_volume_name(&archive); }
inline bool archiveHasVolume(const Archive& archive) noexcept { return ploxen_archive_has_volume(&archive) == 1; }

inline MapShape archiveMapShape(const Archive& archive) noexcept {
    auto c = detail::sized<ploxen_map_shape>();
    ploxen_archive_map_shape(&archive, &c);
    return MapShape{c.size, c.size_known != 0, c.descriptors, c.terminated != 0};
}

// The volume's size: Ok, NoVolume, or SizeUnknown (a pipe, a character device).
inline Status archiveVolumeSize(const Archive& archive, uint64_t& size) noexcept {
    return toStatus(ploxen_archive_volume_size(&archive, &size));
}

inline bool archiveReadsFile(const Archive& archive, const char* path) noexcept {
    return ploxen_archive_reads_file(&archive, path) == 1;
}
inline bool archiveReadsOpenFile(const Archive& archive, intptr_t systemHandle) noexcept {
    return ploxen_archive_reads_open_file(&archive, systemHandle) == 1;
}

inline size_t archiveDirectoryCount(const Archive& archive) noexcept { return ploxen_archive_directory_count(&archive); }
inline size_t archiveEntryCount(const Archive& archive) noexcept { return ploxen_archive_entry_count(&archive); }

// One directory or entry by index (a default one past the last).
inline Directory archiveDirectory(const Archive& archive, size_t index) noexcept {
    auto c = detail::sized<ploxen_directory>();
    ploxen_archive_directory(&archive, index, &c);
    return Directory{static_cast<uint8_t>(c.type), static_cast<uint16_t>(c.offset), static_cast<uint16_t>(c.length),
                     c.first_entry, c.entry_count, c.hole_bytes};
}
inline Entry archiveEntry(const Archive& archive, size_t index) noexcept {
    auto c = detail::sized<ploxen_entry>();
    ploxen_archive_entry(&archive, index, &c);
    return Entry{static_cast<uint8_t>(c.type), static_cast<uint16_t>(c.id), c.volume_offset, c.directory};
}

// All of them, in map order (copies: take them once).
inline std::vector<Directory> archiveDirectories(const Archive& archive) {
    std::vector<Directory> all(archiveDirectoryCount(archive));
    for (size_t i = 0; i < all.size(); ++i) all[i] = archiveDirectory(archive, i);
    return all;
}
inline std::vector<Entry> archiveEntries(const Archive& archive) {
    std::vector<Entry> all(archiveEntryCount(archive));
    for (size_t i = 0; i < all.size(); ++i) all[i] = archiveEntry(archive, i);
    return all;
}

// The first entry in map order with this type byte and id: Ok or NoSuchEntry.
inline Status findEntry(const Archive& archive, uint8_t typeByte, uint16_t id, size_t& index) noexcept {
    return toStatus(ploxen_archive_find_entry(&archive, typeByte, id, &index));
}

inline Status readEntryHeader(const Archive& archive, size_t entry, EntryHeader& header) noexcept {
    auto c = detail::sized<ploxen_entry_header>();
    const Status status = toStatus(ploxen_entry_read_header(&archive, entry, &c));
    header = detail::entryHeader(c);
    return status;
}

// The header as the other volume format would lay it out.
inline Status readEntryHeaderAs(const Archive& archive, size_t entry, Generation volumeFormat,
                                EntryHeader& header) noexcept {
    auto c = detail::sized<ploxen_entry_header>();
    const Status status =
        toStatus(ploxen_entry_read_header_as(&archive, entry, static_cast<int>(volumeFormat), &c));
    header = detail::entryHeader(c);
    return status;
}

inline Status readPackedBytes(const Archive& archive, size_t entry, uint8_t* packed, size_t size,
                              size_t& held) noexcept {
    return toStatus(ploxen_entry_read_packed(&archive, entry, packed, size, &held));
}

inline EntryRead unpackEntry(const Archive& archive, const EntryHeader& header, const uint8_t* packed, size_t held,
                             uint8_t* output, size_t outputSize) noexcept {
    const ploxen_entry_header h = detail::entryHeaderToC(header);
    auto c = detail::sized<ploxen_entry_read>();
    ploxen_entry_unpack(&archive, &h, packed, held, output, outputSize, &c);
    return detail::entryRead(c);
}

// Reads an entry into the caller's buffer, which must hold its unpacked size.
inline EntryRead readEntry(const Archive& archive, size_t entry, uint8_t* output, size_t outputSize) noexcept {
    auto c = detail::sized<ploxen_entry_read>();
    ploxen_entry_read_into(&archive, entry, output, outputSize, &c);
    return detail::entryRead(c);
}

// Reads an entry into a buffer the library allocates; `output` holds it
// whenever the read is Ok or produced bytes.
inline EntryRead readEntryAllocated(const Archive& archive, size_t entry, Buffer& output) noexcept {
    auto c = detail::sized<ploxen_entry_read>();
    void* buffer = nullptr;
    ploxen_entry_read_alloc(&archive, entry, &buffer, &c);
    output.reset(static_cast<uint8_t*>(buffer));
    return detail::entryRead(c);
}

// ---- Judging an archive ----

// What reading entries showed, added up entry by entry.
struct Tallies {
    uint64_t decoded = 0;
    uint64_t decodedBadly = 0;
    uint64_t checked = 0;
    uint64_t volumeFormatMisfits = 0;
};

enum class HintKind : int32_t {
    NotAMap = PLOXEN_HINT_NOT_A_MAP,
    MapEntrySize = PLOXEN_HINT_MAP_ENTRY_SIZE,
    VolumeEmpty = PLOXEN_HINT_VOLUME_EMPTY,
    EntriesPastVolume = PLOXEN_HINT_ENTRIES_PAST_VOLUME,
    VolumeFormat = PLOXEN_HINT_VOLUME_FORMAT,
    Unpacking = PLOXEN_HINT_UNPACKING,
    OneFile = PLOXEN_HINT_ONE_FILE,  // judgeReading's alone
};

enum class MapFault : int32_t {
    TooLarge = PLOXEN_MAP_TOO_LARGE,
    NoEndMarker = PLOXEN_MAP_NO_END_MARKER,
    DirectoryInTable = PLOXEN_MAP_DIRECTORY_IN_TABLE,
    DirectoriesOutOfOrder = PLOXEN_MAP_DIRECTORIES_OUT_OF_ORDER,
    DirectoryPastEnd = PLOXEN_MAP_DIRECTORY_PAST_END,
};

struct Hint {
    HintKind kind = HintKind::NotAMap;
    int32_t detail = 0;     // NotAMap: a MapFault; MapEntrySize: the other entry size
    int32_t suggested = 0;  // the generation, or for Unpacking the codec, to try
    uint64_t count = 0;
    uint64_t of = 0;
    uint64_t volumeSize = 0;
};

namespace detail {
inline ploxen_tallies talliesToC(const Tallies& t) noexcept {
    auto c = sized<ploxen_tallies>();
    c.decoded = t.decoded;
    c.decoded_badly = t.decodedBadly;
    c.checked = t.checked;
    c.volume_format_misfits = t.volumeFormatMisfits;
    return c;
}
inline Tallies tallies(const ploxen_tallies& c) noexcept {
    return Tallies{c.decoded, c.decoded_badly, c.checked, c.volume_format_misfits};
}
}  // namespace detail

// Counts one entry's read: whether it was decoded, and cleanly.
inline void tallyDecoding(const EntryRead& read, Tallies& tallies) noexcept {
    auto r = detail::sized<ploxen_entry_read>();
    r.status = static_cast<int32_t>(read.status);
    r.unpacked_size = read.header.unpackedSize;
    r.decoded = read.header.decoded ? 1 : 0;
    r.produced = read.produced;
    ploxen_tallies c = detail::talliesToC(tallies);
    if (ploxen_tally_decoding(&r, &c) == PLOXEN_OK) tallies = detail::tallies(c);
}

// Checks one entry's header against the volume format in use.
inline void tallyHeader(const Archive& archive, size_t entry, const EntryHeader& header, Tallies& tallies) noexcept {
    const ploxen_entry_header h = detail::entryHeaderToC(header);
    ploxen_tallies c = detail::talliesToC(tallies);
    if (ploxen_tally_header(&archive, entry, &h, &c) == PLOXEN_OK) tallies = detail::tallies(c);
}

// The hints that apply, in order; `tallies` optional.
inline std::vector<Hint> archiveHints(const Archive& archive, const Tallies* tallies = nullptr) {
    ploxen_tallies c = tallies ? detail::talliesToC(*tallies) : ploxen_tallies{};
    const ploxen_tallies* given = tallies ? &c : nullptr;
    std::vector<Hint> hints;
    for (size_t i = 0, count = ploxen_archive_hint_count(&archive, given); i < count; ++i) {
        auto h = detail::sized<ploxen_hint>();
        if (ploxen_archive_hint(&archive, given, i, &h) != PLOXEN_OK) break;
        hints.push_back(Hint{static_cast<HintKind>(h.kind), h.detail, h.suggested, h.count, h.of, h.volume_size});
    }
    return hints;
}

// ---- Judging the settings before opening (since 1.2) ----

enum class Verdict : int32_t {
    Clean = PLOXEN_VERDICT_CLEAN,
    NotAMap = PLOXEN_VERDICT_NOT_A_MAP,
    NoVolume = PLOXEN_VERDICT_NO_VOLUME,
    EntriesPastVolume = PLOXEN_VERDICT_ENTRIES_PAST_VOLUME,
    HeadersWrong = PLOXEN_VERDICT_HEADERS_WRONG,
    DecodesFail = PLOXEN_VERDICT_DECODES_FAIL,
    Undecided = PLOXEN_VERDICT_UNDECIDED,
    OtherLayout = PLOXEN_VERDICT_OTHER_LAYOUT,
};

// The settings under which the archive reads cleanest, and what they read
// (see ploxen_judgement).
struct Judgement {
    ArchiveLayout settings;
    size_t volume = SIZE_MAX;  // the chosen candidate's index
    Verdict verdict = Verdict::NoVolume;
    int32_t detail = 0;        // NotAMap: a MapFault
    uint64_t volumeSize = 0;
    uint64_t entries = 0;
    uint64_t sampled = 0;
    uint64_t pastVolume = 0;
    uint64_t wrongHeaders = 0;
    uint64_t decodesTried = 0;
    uint64_t decodesFailed = 0;
    uint64_t furthest = 0;
    uint64_t readClean = 0;
};

namespace detail {
inline Judgement judgement(const ploxen_judgement& c) noexcept {
    Judgement j;
    j.settings.mapFormat = static_cast<Generation>(c.map_format);
    j.settings.volumeFormat = static_cast<Generation>(c.volume_format);
    j.settings.unpacking = static_cast<Codec>(c.unpacking);
    j.volume = c.volume;
    j.verdict = static_cast<Verdict>(c.verdict);
    j.detail = c.detail;
    j.volumeSize = c.volume_size;
    j.entries = c.entries;
    j.sampled = c.sampled;
    j.pastVolume = c.past_volume;
    j.wrongHeaders = c.wrong_headers;
    j.decodesTried = c.decodes_tried;
    j.decodesFailed = c.decodes_failed;
    j.furthest = c.furthest;
    j.readClean = c.read_clean;
    return j;
}
}  // namespace detail

// Judges from files: the map's path and the candidate volumes' paths, the
// likeliest first; settings `fixed` gives (not Auto) are kept.
inline Status judgeFiles(const char* mapPath, const char* const* volumePaths, size_t count, Judgement& judgement,
                         const ArchiveOptions& fixed = {}) noexcept {
    const ploxen_archive_options o = detail::archiveOptions(fixed);
    auto c = detail::sized<ploxen_judgement>();
    const auto status = static_cast<Status>(ploxen_judge_files(mapPath, volumePaths, count, &o, &c));
    if (status == Status::Ok) judgement = detail::judgement(c);
    return status;
}

// The same from bytes: the map's, and each candidate's.
inline Status judgeMemory(const void* map, size_t mapSize, const void* const* volumes, const size_t* sizes,
                          size_t count, Judgement& judgement, const ArchiveOptions& fixed = {}) noexcept {
    const ploxen_archive_options o = detail::archiveOptions(fixed);
    auto c = detail::sized<ploxen_judgement>();
    const auto status = static_cast<Status>(ploxen_judge_memory(map, mapSize, volumes, sizes, count, &o, &c));
    if (status == Status::Ok) judgement = detail::judgement(c);
    return status;
}

// ---- Judging a reading (since 1.2) ----

enum class Proposal : int32_t {
    Nothing = PLOXEN_PROPOSE_NOTHING,
    Settings = PLOXEN_PROPOSE_SETTINGS,
    Swapped = PLOXEN_PROPOSE_SWAPPED,
};

constexpr uint32_t kJudgeAlways = PLOXEN_JUDGE_ALWAYS;
constexpr uint32_t kJudgeBesideMap = PLOXEN_JUDGE_BESIDE_MAP;

// One judgement of an open archive's reading (see ploxen_archive_judge):
// the best reading, the rule the archive's own reading broke, and what to
// propose, with the files of the best reading.
struct ReadingJudgement {
    Judgement best;
    HintKind reading{};  // 0 when the reading broke no rule
    int32_t readingDetail = 0;
    int32_t readingSuggested = 0;
    uint64_t readingCount = 0;
    uint64_t readingOf = 0;
    bool judged = false;
    Proposal proposal = Proposal::Nothing;
    uint32_t candidates = 0;
    std::string map;     // Swapped: the map that reads
    std::string volume;  // the best reading's volume, "" for bytes or none
};

inline Status judgeReading(const Archive& archive, const Tallies* tallies, uint32_t flags,
                           ReadingJudgement& judgement) {
    auto c = detail::sized<ploxen_judgement>();
    ploxen_tallies given = tallies != nullptr ? detail::talliesToC(*tallies) : ploxen_tallies{};
    std::string map(4096, '\0');
    std::string volume(4096, '\0');
    const auto status = static_cast<Status>(ploxen_archive_judge(&archive, tallies != nullptr ? &given : nullptr,
                                                                 flags, &c, map.data(), map.size(), volume.data(),
                                                                 volume.size()));
    if (status != Status::Ok) return status;
    judgement.best = detail::judgement(c);
    judgement.reading = static_cast<HintKind>(c.reading);
    judgement.readingDetail = c.reading_detail;
    judgement.readingSuggested = c.reading_suggested;
    judgement.readingCount = c.reading_count;
    judgement.readingOf = c.reading_of;
    judgement.judged = c.judged != 0;
    judgement.proposal = static_cast<Proposal>(c.proposal);
    judgement.candidates = c.candidates;
    judgement.map = map.c_str();
    judgement.volume = volume.c_str();
    return status;
}

}  // namespace ploxen
