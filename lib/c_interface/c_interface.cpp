// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The C interface: the library's one stable face, over its C++ core. Nothing
// here throws (the core's functions are all noexcept), and every struct
// crosses by the size its caller states, so that structs can grow.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "archive/archive.h"
#include "archive/catalogue.h"
#include "common/block.h"
#include "common/codecs.h"
#include "common/status.h"
#include "ploxen/ploxen.h"

namespace core = ploxen::core;

// Each C handle holds its core object.
struct ploxen_archive {
    // handOut moves the core object in after an Ok status, before the caller sees the handle. The
    // functions below test the handle pointer for null but dereference inner without a test, so a
    // handle must not be handed out with inner unset.
    core::ArchiveHandle inner;
};

struct ploxen_unpacker {
    core::UnpackerHandle inner;
};

struct ploxen_packer {
    core::PackerHandle inner;
    // ploxen_packer_create fills codec and options once handOut has succeeded.
    // ploxen_packer_totals reads them to report the header, so they have to match what
    // core::createPacker was given.
    core::Codec codec = core::Codec::Lzs;
    core::PackOptions options;
    // Running totals over the packer's life: ploxen_packer_step adds the counts of each step, and
    // ploxen_packer_totals reports the sums. An unpacker has no such fields because its core
    // object is asked for its totals.
    uint64_t consumed = 0;
    uint64_t produced = 0;
};

namespace {

// The number passes through unchanged, so core::Status and ploxen_status must give each outcome
// the same value. Renumbering one enum alone would make calls report the wrong status without any
// compile error.
ploxen_status toC(core::Status status) { return static_cast<ploxen_status>(status); }

// The smallest struct_size taken: the field itself. Anything less is a
// struct nobody set (zeroed, or never initialised).
constexpr uint32_t kLeastStructSize = sizeof(uint32_t);

template <typename T>
bool sizeStated(const T* s) {
    // Reads through the pointer, so the null test has to come first, as it does in optionalBad,
    // requiredBad and the two option readers.
    return s->struct_size >= kLeastStructSize;
}

// Writes `full` into the caller's struct, no further than the size it
// states, and says in struct_size how much was written.
template <typename T>
void giveStruct(T full, T* to) {
    // The struct is copied as raw bytes, which needs a trivially copyable type. struct_size must
    // sit at offset 0 so that even the shortest accepted struct, 4 bytes long, holds all of it.
    static_assert(std::is_trivially_copyable_v<T> && offsetof(T, struct_size) == 0);
    // The caller's size has to be read before the copy overwrites it. If T is 24 bytes and the
    // caller states 16, then 16 bytes are written and struct_size stays 16. If the caller states
    // 40, then 24 are written, struct_size becomes 24 and the 16 bytes after them are left as they
    // were.
    const uint32_t filled = static_cast<uint32_t>(std::min<size_t>(to->struct_size, sizeof(T)));
    // The size goes into the copy because the memcpy also covers struct_size. The converters below
    // leave that field 0, and without this line the 0 would replace the caller's size and the next
    // call with the same struct would be refused.
    full.struct_size = filled;
    std::memcpy(static_cast<void*>(to), &full, filled);
}

// Reads the caller's struct, no further than the size it states; fields it
// does not hold read as 0.
template <typename T>
T takeStruct(const T* from) {
    static_assert(std::is_trivially_copyable_v<T> && offsetof(T, struct_size) == 0);
    // Value-initialised, so the part beyond the caller's size stays zero after the shorter copy.
    // full.struct_size ends up as the size the caller stated, which may be larger than sizeof(T).
    T full{};
    std::memcpy(static_cast<void*>(&full), from, std::min<size_t>(from->struct_size, sizeof(T)));
    return full;
}

// Whether the caller's struct of `stated` bytes holds the whole field at
// `offset` of `size` bytes: a field it does not hold takes its default.
bool holds(uint32_t stated, size_t offset, size_t size) { return offset + size <= stated; }
// For example, a 4-byte field at offset 8 needs a stated size of at least 12; with 10 it counts as
// absent and half a field is not read. The macro repeats its first argument, so pass a plain
// pointer variable and not an expression with side effects.
#define PLOXEN_HOLDS(s, field) holds((s)->struct_size, offsetof(std::remove_pointer_t<decltype(s)>, field), sizeof((s)->field))

bool generationValid(int32_t g) {
    return g == PLOXEN_GENERATION_AUTO || g == PLOXEN_GENERATION_1 || g == PLOXEN_GENERATION_32;
}
// Accepts PLOXEN_CODEC_AUTO, since an archive may leave the codec open. The create functions for
// unpackers and packers do not use this check: they require PLOXEN_LZS or PLOXEN_DCL.
bool codecValid(int32_t c) { return c == PLOXEN_CODEC_AUTO || c == PLOXEN_LZS || c == PLOXEN_DCL; }

// The archive options as the core takes them; false for a value outside the
// defined ones.
bool optionsOf(const ploxen_archive_options* options, core::ArchiveOptions& result) {
    // Null options are valid and leave result as it was constructed, that is, with the core's own
    // defaults.
    if (options == nullptr) return true;
    if (!sizeStated(options)) return false;
    if (PLOXEN_HOLDS(options, map_format)) result.mapFormat = options->map_format;
    if (PLOXEN_HOLDS(options, volume_format)) result.volumeFormat = options->volume_format;
    if (PLOXEN_HOLDS(options, unpacking)) {
        // Checked before the cast, so that no number outside the C constants becomes a
        // core::Codec. The cast itself relies on both enums using the same values.
        if (!codecValid(options->unpacking)) return false;
        result.unpacking = static_cast<core::Codec>(options->unpacking);
    }
    if (PLOXEN_HOLDS(options, volume_beside_map)) {
        // A value such as 2 is refused and not taken as true, so a field filled with garbage is
        // more likely to be noticed than obeyed.
        if (options->volume_beside_map != 0 && options->volume_beside_map != 1) return false;
        result.volumeBesideMap = options->volume_beside_map == 1;
    }
    // The generations are tested last, on result, which covers both the caller's values and the
    // defaults kept for fields the struct does not hold. On false, result may already be partly
    // filled, so callers must drop it, as the three callers here do by returning at once.
    return generationValid(result.mapFormat) && generationValid(result.volumeFormat);
}

// The pack options as the core takes them; 0 in a field takes its default.
// false for a struct with no size stated or a flag other than 0 or 1; the
// core refuses levels and dictionary sizes it does not know.
bool packOptionsOf(const ploxen_pack_options* options, core::PackOptions& result) {
    if (options == nullptr) return true;
    if (!sizeStated(options)) return false;
    // A level of 0 leaves the default in place, so a caller can zero the struct, set struct_size
    // and fill in only what it wants to change. dictionary_size below works the same way.
    if (PLOXEN_HOLDS(options, level) && options->level != 0) result.level = options->level;
    if (PLOXEN_HOLDS(options, coded_literals)) {
        if (options->coded_literals != 0 && options->coded_literals != 1) return false;
        result.codedLiterals = options->coded_literals == 1;
    }
    if (PLOXEN_HOLDS(options, dictionary_size) && options->dictionary_size != 0)
        result.dictionarySize = options->dictionary_size;
    return true;
}

// Wraps a core object that was made in a handle of the C interface.
template <typename Handle, typename Inner>
ploxen_status handOut(core::Status status, Inner& made, Handle** out) {
    // Callers write the core call as the first argument, and it fills the same local that is
    // passed as made. As made is a reference, the body sees the finished object in whatever order
    // the arguments were evaluated.
    if (status != core::Status::Ok) return toC(status);
    // The plain new would throw on failure, and an exception must not cross the C boundary.
    auto* handle = new (std::nothrow) Handle;
    // The core object has not been moved yet, so it stays in the caller's local and is destroyed
    // when that goes out of scope. *out is not written on either failure; the callers have already
    // set it to null.
    if (handle == nullptr) return PLOXEN_NO_MEMORY;
    handle->inner = std::move(made);
    *out = handle;
    return PLOXEN_OK;
}

// The inverse of headerFromC: a header read by one call can be passed back to ploxen_entry_unpack
// or ploxen_tally_header. A field added to one converter needs adding to the other, or it is lost
// on that round trip.
ploxen_entry_header headerToC(const core::EntryHeader& h) {
    ploxen_entry_header c{};
    c.packed_size = h.packedSize;
    c.unpacked_size = h.unpackedSize;
    c.packed_to_read = h.packedToRead;
    c.decoded = h.decoded ? 1 : 0;
    c.volume_short = h.volumeShort ? 1 : 0;
    return c;
}

// The callers pass the result of takeStruct, so a field beyond the caller's stated size arrives as
// 0 or false. Flags are read loosely here: any nonzero value is true.
core::EntryHeader headerFromC(const ploxen_entry_header& c) {
    core::EntryHeader h;
    h.packedSize = c.packed_size;
    h.unpackedSize = c.unpacked_size;
    h.packedToRead = c.packed_to_read;
    h.decoded = c.decoded != 0;
    h.volumeShort = c.volume_short != 0;
    return h;
}

core::Tallies talliesFromC(const ploxen_tallies& c) {
    // Initialised by position, so this order must match the order of the members in core::Tallies.
    // Swapping two counters there would mix up their values here.
    return core::Tallies{c.decoded, c.decoded_badly, c.checked, c.volume_format_misfits};
}

// Tallies the caller may leave out: zeros then, and the rules that need
// them are not judged (the callers pass null on).
core::Tallies talliesOf(const ploxen_tallies* c) { return c ? talliesFromC(takeStruct(c)) : core::Tallies{}; }

// Used after a tally call to write the updated counters back, so it must cover the same four
// fields as talliesFromC. A counter missing here would stop growing from the caller's point of
// view.
ploxen_tallies talliesToC(const core::Tallies& t) {
    ploxen_tallies c{};
    c.decoded = t.decoded;
    c.decoded_badly = t.decodedBadly;
    c.checked = t.checked;
    c.volume_format_misfits = t.volumeFormatMisfits;
    return c;
}

// The most hints that apply at once: one from the map's rules, one from the
// entries'.
constexpr size_t kMostHints = 2;

// tried stays at its default except in ploxen_entry_read_alloc, the one caller that has addresses
// to report. The read struct is optional, so a null to means that the caller wants just the
// returned status.
void giveRead(const core::EntryRead& from, ploxen_entry_read* to, const core::BufferAddresses& tried = {}) {
    if (to == nullptr) return;
    ploxen_entry_read c{};
    c.status = static_cast<int32_t>(from.status);
    c.packed_size = from.header.packedSize;
    c.unpacked_size = from.header.unpackedSize;
    c.packed_held = from.packedHeld;
    c.decoded = from.header.decoded ? 1 : 0;
    c.packed_to_read = from.header.packedToRead;
    c.volume_short = from.header.volumeShort ? 1 : 0;
    c.produced = from.produced;
    c.literal_mode = from.dcl.literalMode;
    c.dictionary_bits = from.dcl.dictionaryBits;
    c.packed_buffer = tried.packed;
    c.output_buffer = tried.output;
    giveStruct(c, to);
}

// A failed call's read: its status and nothing else.
ploxen_status failRead(core::Status status, ploxen_entry_read* read) {
    // Starts from a default EntryRead, so counts and sizes left in the caller's struct by an
    // earlier call are overwritten and cannot be mistaken for results of this one. The returned
    // status and the one in the struct agree.
    core::EntryRead r;
    r.status = status;
    giveRead(r, read);
    return toC(status);
}

// Shared by both whole-buffer decoders. LZS has no literal mode or dictionary size to report, so
// ploxen_lzs_unpack passes 0 for both.
void giveDecode(core::Status status, size_t produced, size_t consumed, int32_t literalMode, int32_t dictionaryBits,
                ploxen_decode_result* to) {
    if (to == nullptr) return;
    ploxen_decode_result c{};
    c.status = static_cast<int32_t>(status);
    c.produced = produced;
    c.consumed = consumed;
    c.literal_mode = literalMode;
    c.dictionary_bits = dictionaryBits;
    giveStruct(c, to);
}

void giveStep(const core::StreamStep& s, ploxen_stream_step* step) {
    if (step == nullptr) return;
    ploxen_stream_step c{};
    c.status = static_cast<int32_t>(s.status);
    c.consumed = s.consumed;
    c.produced = s.produced;
    c.finished = s.finished ? 1 : 0;
    giveStruct(c, step);
}

// An optional struct is fine when absent or sized; a required one when sized.
template <typename T>
bool optionalBad(const T* s) {
    return s != nullptr && !sizeStated(s);
}
template <typename T>
bool requiredBad(const T* s) {
    // The null test must stay on the left: || stops there, so sizeStated does not dereference a
    // null pointer.
    return s == nullptr || !sizeStated(s);
}

}  // namespace

extern "C" {

// The number is not checked here, so core::statusText receives whatever the caller passed,
// including values that name no status.
const char* ploxen_status_text(int status) { return core::statusText(static_cast<core::Status>(status)); }

size_t ploxen_stream_fault_text(int status, uint64_t start, uint64_t consumed, char* text, size_t size) {
    return core::streamFaultText(static_cast<core::Status>(status), start, consumed, text, size);
}

size_t ploxen_dcl_header_fault_text(const void* bytes, size_t given, uint64_t start, char* text, size_t size) {
    return core::dclHeaderFaultText(static_cast<const uint8_t*>(bytes), given, start, text, size);
}

int ploxen_status_is_decoder_fault(int status) {
    // A range test, which works because the decoder faults stand next to each other in
    // ploxen_status. A new decoder fault must get a value between these two ends, or the end must
    // be moved; an unrelated status must not be placed between them.
    return status >= PLOXEN_TRUNCATED_INPUT && status <= PLOXEN_UNKNOWN_DISTANCE ? 1 : 0;
}

const char* ploxen_version(void) { return core::versionText(); }

uint32_t ploxen_version_number(void) { return PLOXEN_VERSION_NUMBER; }

int ploxen_version_compatible(uint32_t compiled_version) {
    // Integer division drops the last four digits, so 10100 and 10203 both give 1 and match each
    // other, while 20000 gives 2 and does not match them.
    return compiled_version / 10000 == PLOXEN_VERSION_NUMBER / 10000 ? 1 : 0;
}

int ploxen_version_at_least(int major, int minor) {
    // The major version must be equal, not just high enough. With a library at 1.1, asking for 1.0
    // or 1.1 gives 1, while 1.2, 2.0 and also 0.9 give 0.
    return major == PLOXEN_VERSION_MAJOR && minor <= PLOXEN_VERSION_MINOR ? 1 : 0;
}

const char* ploxen_type_name(uint8_t type_byte) { return core::typeName(type_byte); }

const char* ploxen_type_extension(uint8_t type_byte) { return core::typeExtension(type_byte); }

size_t ploxen_output_file_name(uint16_t id, uint8_t type_byte, char* name, size_t size) {
    // A null name is passed on as a buffer of size 0, whatever size the caller stated, so the core
    // is told that there is no room to write.
    if (name == nullptr) size = 0;
    return core::outputFileName(id, type_byte, name, size);
}

size_t ploxen_type_header(uint8_t type_byte, uint8_t* header) {
    // No buffer size is passed, so the caller must provide room for the longest header the core
    // can write for a type.
    return header == nullptr ? 0 : core::typeHeader(type_byte, header);
}

ploxen_status ploxen_lzs_unpack(const void* packed, size_t packed_size, void* output, size_t output_size,
                                ploxen_decode_result* result) {
    // The result struct is checked before decoding starts, so a refused call has not touched the
    // output.
    if (optionalBad(result)) return PLOXEN_INVALID_ARGUMENT;
    const core::DecodeResult r = core::lzsUnpack(static_cast<const uint8_t*>(packed), packed_size,
                                                 static_cast<uint8_t*>(output), output_size);
    // Filled in whatever the status is: after a fault the caller can still see how many bytes were
    // consumed and produced before the decoder stopped.
    giveDecode(r.status, r.produced, r.consumed, 0, 0, result);
    return toC(r.status);
}

ploxen_status ploxen_dcl_explode(const void* packed, size_t packed_size, void* output, size_t output_size,
                                 ploxen_decode_result* result) {
    if (optionalBad(result)) return PLOXEN_INVALID_ARGUMENT;
    const core::DclResult r = core::dclExplode(static_cast<const uint8_t*>(packed), packed_size,
                                               static_cast<uint8_t*>(output), output_size);
    giveDecode(r.status, r.produced, r.consumed, r.literalMode, r.dictionaryBits, result);
    return toC(r.status);
}

ploxen_status ploxen_unpacker_create(int codec, ploxen_unpacker** unpacker) {
    // The out pointer is checked, then cleared, and only then are the other arguments looked at.
    // Any later failure therefore leaves the caller with a null handle, which is fine to pass to
    // ploxen_unpacker_free.
    if (unpacker == nullptr) return PLOXEN_INVALID_ARGUMENT;
    *unpacker = nullptr;
    // PLOXEN_CODEC_AUTO is refused, because a bare stream is unpacked with one codec named at the
    // start.
    if (codec != PLOXEN_LZS && codec != PLOXEN_DCL) return PLOXEN_INVALID_ARGUMENT;
    core::UnpackerHandle made;
    return handOut(core::createUnpacker(static_cast<core::Codec>(codec), made), made, unpacker);
}

// Deleting a null pointer does nothing, so null needs no test. Destroying the handle also destroys
// the core object held in inner.
void ploxen_unpacker_free(ploxen_unpacker* unpacker) { delete unpacker; }

ploxen_status ploxen_unpacker_step(ploxen_unpacker* unpacker, const void* input, size_t input_size, void* output,
                                   size_t output_size, int last_input, ploxen_stream_step* step) {
    // A null output is accepted with a size of 0, for a step that offers no room. The checks come
    // before the core is called, so after PLOXEN_INVALID_ARGUMENT from this line the stream has
    // not moved and the step can be repeated.
    if ((output == nullptr && output_size != 0) || optionalBad(step) || unpacker == nullptr)
        return PLOXEN_INVALID_ARGUMENT;
    const core::StreamStep s = core::unpackStream(*unpacker->inner, static_cast<const uint8_t*>(input), input_size,
                                                  static_cast<uint8_t*>(output), output_size, last_input != 0);
    giveStep(s, step);
    return toC(s.status);
}

ploxen_status ploxen_unpacker_totals(const ploxen_unpacker* unpacker, ploxen_stream_totals* totals) {
    if (requiredBad(totals) || unpacker == nullptr) return PLOXEN_INVALID_ARGUMENT;
    // These totals come from the core object itself, unlike those of a packer, which the C handle
    // adds up.
    const core::StreamTotals t = core::unpackerTotals(*unpacker->inner);
    ploxen_stream_totals c{};
    c.consumed = t.consumed;
    c.produced = t.produced;
    c.header_done = t.headerRead ? 1 : 0;
    c.literal_mode = t.literalMode;
    c.dictionary_bits = t.dictionaryBits;
    giveStruct(c, totals);
    return PLOXEN_OK;
}

size_t ploxen_lzs_pack_bound(size_t size) { return core::lzsPackBound(size); }

size_t ploxen_dcl_implode_bound(size_t size, const ploxen_pack_options* options) {
    core::PackOptions o;
    if (!packOptionsOf(options, o)) return 0;
    // The size is taken after the options have been applied, so null options or a 0 field are
    // judged by the core's default. A result of 0 means that no bound can be given for these
    // options, not that the output needs no room.
    const uint32_t d = o.dictionarySize;
    return d == 1024 || d == 2048 || d == 4096 ? core::dclImplodeBound(size, o) : 0;
}

namespace {

using WholePacker = core::PackResult (*)(const uint8_t*, size_t, uint8_t*, size_t, const core::PackOptions&) noexcept;

// The common path of ploxen_lzs_pack and ploxen_dcl_implode, which differ just in the core
// function they pass. Its type includes noexcept, so a core function that might throw does not
// compile as an argument.
ploxen_status packWhole(WholePacker pack, const void* input, size_t input_size, void* output, size_t output_size,
                        const ploxen_pack_options* options, size_t* produced) {
    // On this return *produced is left untouched. From the next line on it is 0 until the packer
    // has run, so options that are refused below report 0 bytes.
    if (produced == nullptr || (output == nullptr && output_size != 0)) return PLOXEN_INVALID_ARGUMENT;
    *produced = 0;
    core::PackOptions o;
    if (!packOptionsOf(options, o)) return PLOXEN_INVALID_ARGUMENT;
    const core::PackResult r =
        pack(static_cast<const uint8_t*>(input), input_size, static_cast<uint8_t*>(output), output_size, o);
    *produced = r.produced;
    return toC(r.status);
}

}  // namespace

ploxen_status ploxen_lzs_pack(const void* input, size_t input_size, void* output, size_t output_size,
                              const ploxen_pack_options* options, size_t* produced) {
    return packWhole(core::lzsPack, input, input_size, output, output_size, options, produced);
}

ploxen_status ploxen_dcl_implode(const void* input, size_t input_size, void* output, size_t output_size,
                                 const ploxen_pack_options* options, size_t* produced) {
    return packWhole(core::dclImplode, input, input_size, output, output_size, options, produced);
}

ploxen_status ploxen_packer_create(int codec, const ploxen_pack_options* options, ploxen_packer** packer) {
    if (packer == nullptr) return PLOXEN_INVALID_ARGUMENT;
    *packer = nullptr;
    // Holds the defaults until packOptionsOf changes them. The same object goes to the core and
    // later into the handle, so both see the options with defaults filled in and not the caller's
    // raw struct.
    core::PackOptions o;
    if ((codec != PLOXEN_LZS && codec != PLOXEN_DCL) || !packOptionsOf(options, o)) return PLOXEN_INVALID_ARGUMENT;
    core::PackerHandle made;
    const ploxen_status status = handOut(core::createPacker(static_cast<core::Codec>(codec), o, made), made, packer);
    // After a failure *packer is still null, so the two fields may be set on success alone.
    if (status == PLOXEN_OK) {
        (*packer)->codec = static_cast<core::Codec>(codec);
        (*packer)->options = o;
    }
    return status;
}

void ploxen_packer_free(ploxen_packer* packer) { delete packer; }

ploxen_status ploxen_packer_step(ploxen_packer* packer, const void* input, size_t input_size, void* output,
                                 size_t output_size, int last_input, ploxen_stream_step* step) {
    if ((output == nullptr && output_size != 0) || optionalBad(step) || packer == nullptr)
        return PLOXEN_INVALID_ARGUMENT;
    const core::StreamStep s = core::packStream(*packer->inner, static_cast<const uint8_t*>(input), input_size,
                                                static_cast<uint8_t*>(output), output_size, last_input != 0);
    // Added before the status is returned, so the totals also include what a step consumed and
    // produced when it ended with a status other than PLOXEN_OK.
    packer->consumed += s.consumed;
    packer->produced += s.produced;
    giveStep(s, step);
    return toC(s.status);
}

ploxen_status ploxen_packer_totals(const ploxen_packer* packer, ploxen_stream_totals* totals) {
    if (requiredBad(totals) || packer == nullptr) return PLOXEN_INVALID_ARGUMENT;
    ploxen_stream_totals c{};
    c.consumed = packer->consumed;
    c.produced = packer->produced;
    // For LZS this block is skipped and the three header fields stay 0.
    if (packer->codec == core::Codec::Dcl) {
        // The header a DCL packer writes first: the literal mode, then the
        // dictionary size as its number of low distance bits (1024: 4).
        c.header_done = packer->produced >= 2 ? 1 : 0;
        // Taken from the options and not from written bytes, so the mode and the dictionary bits
        // are reported even before the first step, while header_done is still 0.
        c.literal_mode = packer->options.codedLiterals ? 1 : 0;
        // The sizes are 64 shifted left by the bits: 64 << 4 is 1024, 64 << 5 is 2048 and 64 << 6
        // is 4096. The last branch takes whatever is left, so a further dictionary size would need
        // its own case here.
        c.dictionary_bits = packer->options.dictionarySize == 1024 ? 4 : packer->options.dictionarySize == 2048 ? 5 : 6;
    }
    giveStruct(c, totals);
    return PLOXEN_OK;
}

const char* ploxen_default_volume_name(int generation) {
    // Names exist for a definite generation. PLOXEN_GENERATION_AUTO and unknown numbers give null,
    // which the caller must test before using the result as a string.
    if (generation != PLOXEN_GENERATION_1 && generation != PLOXEN_GENERATION_32) return nullptr;
    return core::defaultVolumeName(generation);
}

ploxen_status ploxen_archive_open(const char* map_path, const char* volume_path,
                                  const ploxen_archive_options* options, ploxen_archive** archive) {
    if (archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    *archive = nullptr;
    core::ArchiveOptions o;
    // Only the map path is required here. A null volume_path is passed on to the core as it is.
    if (map_path == nullptr || !optionsOf(options, o)) return PLOXEN_INVALID_ARGUMENT;
    core::ArchiveHandle opened;
    return handOut(core::openArchive(map_path, volume_path, o, opened), opened, archive);
}

ploxen_status ploxen_archive_open_memory(const void* map, size_t map_size, const void* volume, size_t volume_size,
                                         const ploxen_archive_options* options, ploxen_archive** archive) {
    if (archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    *archive = nullptr;
    core::ArchiveOptions o;
    // A null map is accepted when its size is 0 and goes on as an empty span, leaving the core to
    // decide on it.
    if ((map == nullptr && map_size != 0) || !optionsOf(options, o)) return PLOXEN_INVALID_ARGUMENT;
    core::ArchiveHandle opened;
    const std::span<const uint8_t> mapBytes(static_cast<const uint8_t*>(map), map_size);
    return handOut(core::openArchiveInMemory(mapBytes, static_cast<const uint8_t*>(volume), volume_size, o, opened),
                   opened, archive);
}

void ploxen_archive_close(ploxen_archive* archive) { delete archive; }

}  // extern "C"

namespace {

// Fills the fields common to all judgements. The reading, proposal and candidate fields stay 0;
// ploxen_archive_judge sets them afterwards, and the functions that go through judge leave them at
// 0.
ploxen_judgement judgementToC(const core::Judgement& j) {
    ploxen_judgement c{};
    c.map_format = j.mapFormat;
    c.volume_format = j.volumeFormat;
    c.unpacking = static_cast<int32_t>(j.unpacking);
    c.volume = j.volume;
    c.verdict = static_cast<int32_t>(j.verdict);
    c.detail = j.detail;
    c.volume_size = j.volumeSize;
    c.entries = j.counts.entries;
    c.sampled = j.counts.sampled;
    c.past_volume = j.counts.pastVolume;
    c.wrong_headers = j.counts.wrongHeaders;
    c.decodes_tried = j.counts.decodesTried;
    c.decodes_failed = j.counts.decodesFailed;
    c.furthest = j.counts.furthest;
    c.read_clean = core::readClean(j.counts);
    return c;
}

// The common end of ploxen_judge_files and ploxen_judge_memory. Both have already checked
// judgement with requiredBad, which is why it is written to here without another test.
ploxen_status judge(const core::JudgedMap& map, const core::Block<core::JudgedVolume>& volumes,
                    const ploxen_archive_options* fixed, ploxen_judgement* judgement) {
    core::ArchiveOptions o;
    if (!optionsOf(fixed, o)) return PLOXEN_INVALID_ARGUMENT;
    core::Judgement j;
    const core::Status status =
        core::judgeArchive(map, std::span<const core::JudgedVolume>(volumes.data(), volumes.size()), o, j);
    // On failure the caller's judgement is not written, so its old contents must not be read as a
    // result.
    if (status != core::Status::Ok) return toC(status);
    const ploxen_judgement c = judgementToC(j);
    giveStruct(c, judgement);
    return PLOXEN_OK;
}

// Writes a judged path where it fits, else "".
void givePath(const char* path, char* to, size_t size) {
    if (to == nullptr || size == 0) return;
    const size_t length = std::strlen(path);
    // Strictly less, since the terminating zero needs a byte too: a path of 9 characters fits a
    // buffer of 10 but not one of 9. A path that does not fit becomes "" and is not cut short,
    // because a truncated path could name another file. The calling function still returns
    // PLOXEN_OK.
    if (length < size)
        std::memcpy(to, path, length + 1);
    else
        to[0] = '\0';
}

}  // namespace

extern "C" {

ploxen_status ploxen_archive_judge(const ploxen_archive* archive, const ploxen_tallies* tallies, uint32_t flags,
                                   ploxen_judgement* judgement, char* map_path, size_t map_path_size,
                                   char* volume_path, size_t volume_path_size) {
    // Bits outside the two defined flags are refused, so a caller asking for something this
    // library does not know gets an error and not a silently different judgement.
    if (archive == nullptr || requiredBad(judgement) || optionalBad(tallies) ||
        (flags & ~uint32_t{PLOXEN_JUDGE_ALWAYS | PLOXEN_JUDGE_BESIDE_MAP}) != 0)
        return PLOXEN_INVALID_ARGUMENT;
    const core::Tallies t = talliesOf(tallies);
    // Large (two paths): on the heap, not the caller's stack.
    std::unique_ptr<core::ReadingJudgement> j(new (std::nothrow) core::ReadingJudgement);
    if (!j) return PLOXEN_NO_MEMORY;
    // The pointer is null when the caller gave no tallies, which lets the core tell that case from
    // tallies whose counters are all 0. Passing &t in both cases would lose the difference.
    const core::Status status = core::judgeReading(*archive->inner, tallies ? &t : nullptr, flags, *j);
    if (status != core::Status::Ok) return toC(status);
    // Starts from the best candidate's judgement and then adds what concerns the archive's current
    // reading. giveStruct must come after the last of these assignments, since it copies c as it
    // stands.
    ploxen_judgement c = judgementToC(j->best);
    c.reading = static_cast<int32_t>(j->reading);
    c.reading_detail = j->readingDetail;
    c.reading_suggested = j->readingSuggested;
    c.reading_count = j->readingCount;
    c.reading_of = j->readingOf;
    c.judged = j->judged ? 1 : 0;
    c.proposal = static_cast<int32_t>(j->proposal);
    c.candidates = j->candidates;
    giveStruct(c, judgement);
    // The paths live inside *j, which is freed on return, so they are copied into the caller's
    // buffers. Either buffer may be null if that path is not wanted.
    givePath(j->map, map_path, map_path_size);
    givePath(j->volume, volume_path, volume_path_size);
    return PLOXEN_OK;
}

ploxen_status ploxen_judge_files(const char* map_path, const char* const* volume_paths, size_t count,
                                 const ploxen_archive_options* fixed, ploxen_judgement* judgement) {
    if (map_path == nullptr || requiredBad(judgement) || (volume_paths == nullptr && count != 0))
        return PLOXEN_INVALID_ARGUMENT;
    core::Block<core::JudgedVolume> volumes;
    if (!volumes.allocate(count)) return PLOXEN_NO_MEMORY;
    for (size_t i = 0; i < count; ++i) {
        // An entry in the list can be found null part of the way through. Nothing has been judged
        // or written by then, and the block is a local, so returning is enough.
        if (volume_paths[i] == nullptr) return PLOXEN_INVALID_ARGUMENT;
        volumes[i].path = volume_paths[i];
    }
    core::JudgedMap map;
    // Setting path and leaving bytes alone marks the map as a file, as with the volumes above.
    // ploxen_judge_memory does the reverse and sets bytes.
    map.path = map_path;
    return judge(map, volumes, fixed, judgement);
}

ploxen_status ploxen_judge_memory(const void* map, size_t map_size, const void* const* volumes, const size_t* sizes,
                                  size_t count, const ploxen_archive_options* fixed, ploxen_judgement* judgement) {
    if ((map == nullptr && map_size != 0) || requiredBad(judgement) ||
        ((volumes == nullptr || sizes == nullptr) && count != 0))
        return PLOXEN_INVALID_ARGUMENT;
    core::Block<core::JudgedVolume> candidates;
    if (!candidates.allocate(count)) return PLOXEN_NO_MEMORY;
    for (size_t i = 0; i < count; ++i) {
        // A null volume of size 0 is accepted as an empty candidate; a null one with a size is
        // not.
        if (volumes[i] == nullptr && sizes[i] != 0) return PLOXEN_INVALID_ARGUMENT;
        candidates[i].bytes = static_cast<const uint8_t*>(volumes[i]);
        candidates[i].size = sizes[i];
    }
    core::JudgedMap judged;
    judged.bytes = std::span<const uint8_t>(static_cast<const uint8_t*>(map), map_size);
    return judge(judged, candidates, fixed, judgement);
}

ploxen_status ploxen_archive_layout(const ploxen_archive* archive, ploxen_layout* layout) {
    if (requiredBad(layout) || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const core::ArchiveLayout l = core::archiveLayout(*archive->inner);
    ploxen_layout c{};
    c.map_format = l.mapFormat;
    c.volume_format = l.volumeFormat;
    c.unpacking = static_cast<int32_t>(l.unpacking);
    c.map_format_detected = l.mapFormatDetected ? 1 : 0;
    c.entry_length = l.entryLength;
    giveStruct(c, layout);
    return PLOXEN_OK;
}

const char* ploxen_archive_volume_name(const ploxen_archive* archive) {
    // A null archive gives an empty string and not a null pointer, so the result can be printed or
    // compared without a test.
    return archive == nullptr ? "" : core::archiveVolumeName(*archive->inner);
}

int ploxen_archive_has_volume(const ploxen_archive* archive) {
    return archive != nullptr && core::archiveHasVolume(*archive->inner) ? 1 : 0;
}

ploxen_status ploxen_archive_map_shape(const ploxen_archive* archive, ploxen_map_shape* shape) {
    if (requiredBad(shape) || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const core::MapShape s = core::archiveMapShape(*archive->inner);
    ploxen_map_shape c{};
    c.size = s.size;
    c.size_known = s.sizeKnown ? 1 : 0;
    c.descriptors = s.descriptors;
    c.terminated = s.terminated ? 1 : 0;
    giveStruct(c, shape);
    return PLOXEN_OK;
}

ploxen_status ploxen_archive_volume_size(const ploxen_archive* archive, uint64_t* size) {
    if (size == nullptr || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    *size = 0;
    // Having no volume and having one whose size cannot be found are separate statuses. *size is
    // already 0 in both cases.
    if (!core::archiveHasVolume(*archive->inner)) return PLOXEN_NO_VOLUME;
    // The core writes to a local first, so whatever it leaves there on failure does not reach the
    // caller's *size.
    uint64_t held = 0;
    if (!core::archiveVolumeSize(*archive->inner, held)) return PLOXEN_SIZE_UNKNOWN;
    *size = held;
    return PLOXEN_OK;
}

int ploxen_archive_reads_file(const ploxen_archive* archive, const char* path) {
    return archive != nullptr && path != nullptr && core::archiveReadsFile(*archive->inner, path) ? 1 : 0;
}

int ploxen_archive_reads_open_file(const ploxen_archive* archive, intptr_t system_handle) {
    return archive != nullptr && core::archiveReadsOpenFile(*archive->inner, system_handle) ? 1 : 0;
}

size_t ploxen_archive_directory_count(const ploxen_archive* archive) {
    // A null archive counts as 0 directories, so a loop up to the count ends at once. The caller
    // cannot tell it from an archive without directories.
    return archive == nullptr ? 0 : core::archiveDirectories(*archive->inner).size();
}

ploxen_status ploxen_archive_directory(const ploxen_archive* archive, size_t index, ploxen_directory* directory) {
    if (requiredBad(directory) || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const auto directories = core::archiveDirectories(*archive->inner);
    // Valid indexes run from 0 to the count less one: with 3 directories, index 3 already gives
    // PLOXEN_NO_SUCH_ENTRY. The test must precede the access, which is not checked.
    if (index >= directories.size()) return PLOXEN_NO_SUCH_ENTRY;
    const core::Directory& d = directories[index];
    ploxen_directory c{};
    c.type = d.type;
    c.offset = d.offset;
    c.length = d.length;
    c.first_entry = d.firstEntry;
    c.entry_count = d.entryCount;
    c.hole_bytes = d.holeBytes;
    giveStruct(c, directory);
    return PLOXEN_OK;
}

size_t ploxen_archive_entry_count(const ploxen_archive* archive) {
    return archive == nullptr ? 0 : core::archiveEntries(*archive->inner).size();
}

ploxen_status ploxen_archive_entry(const ploxen_archive* archive, size_t index, ploxen_entry* entry) {
    if (requiredBad(entry) || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const auto entries = core::archiveEntries(*archive->inner);
    if (index >= entries.size()) return PLOXEN_NO_SUCH_ENTRY;
    ploxen_entry c{};
    c.type = entries[index].type;
    c.id = entries[index].id;
    c.volume_offset = entries[index].volumeOffset;
    c.directory = entries[index].directory;
    giveStruct(c, entry);
    return PLOXEN_OK;
}

ploxen_status ploxen_archive_find_entry(const ploxen_archive* archive, uint8_t type_byte, uint16_t id,
                                        size_t* index) {
    if (index == nullptr || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    // *index is not cleared first, unlike most outputs here. What it holds after a failure is up
    // to core::findEntry, so test the status before using it.
    return toC(core::findEntry(*archive->inner, type_byte, id, *index));
}

ploxen_status ploxen_entry_read_header(const ploxen_archive* archive, size_t index, ploxen_entry_header* header) {
    if (requiredBad(header) || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    core::EntryHeader h;
    const core::Status status = core::readEntryHeader(*archive->inner, index, h);
    // The header is written whatever the status is, so its fields count as read only when the call
    // returns PLOXEN_OK. The index is not checked here; the core judges it.
    giveStruct(headerToC(h), header);
    return toC(status);
}

ploxen_status ploxen_entry_read_header_as(const ploxen_archive* archive, size_t index, int generation,
                                          ploxen_entry_header* header) {
    if (requiredBad(header) || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    // The caller must name a definite generation: PLOXEN_GENERATION_AUTO is refused, as this call
    // exists to read the header in one stated form.
    if (generation != PLOXEN_GENERATION_1 && generation != PLOXEN_GENERATION_32) return PLOXEN_INVALID_ARGUMENT;
    core::EntryHeader h;
    const core::Status status = core::readEntryHeaderAs(*archive->inner, index, generation, h);
    giveStruct(headerToC(h), header);
    return toC(status);
}

ploxen_status ploxen_entry_read_packed(const ploxen_archive* archive, size_t index, void* packed, size_t size,
                                       size_t* held) {
    // held is required because it is how the caller learns how many bytes were held. packed may be
    // null with a size of 0.
    if (held == nullptr || (packed == nullptr && size != 0) || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    return toC(core::readPackedBytes(*archive->inner, index, static_cast<uint8_t*>(packed), size, *held));
}

ploxen_status ploxen_entry_unpack(const ploxen_archive* archive, const ploxen_entry_header* header,
                                  const void* packed, size_t held, void* output, size_t output_size,
                                  ploxen_entry_read* read) {
    // This check stands apart from the next one because an unsized read struct cannot be written
    // to, so the status is returned alone. Later failures go through failRead and are recorded in
    // the struct as well.
    if (optionalBad(read)) return PLOXEN_INVALID_ARGUMENT;
    if ((output == nullptr && output_size != 0) || requiredBad(header) || archive == nullptr)
        return failRead(core::Status::InvalidArgument, read);
    // The header is the caller's copy and is not read again from the archive. It would normally
    // come from one of the two header calls above, and fields beyond its stated size count as 0.
    const core::EntryRead r = core::unpackEntry(*archive->inner, headerFromC(takeStruct(header)),
                                                static_cast<const uint8_t*>(packed), held,
                                                static_cast<uint8_t*>(output), output_size);
    giveRead(r, read);
    return toC(r.status);
}

ploxen_status ploxen_entry_read_into(const ploxen_archive* archive, size_t index, void* output, size_t output_size,
                                     ploxen_entry_read* read) {
    if (optionalBad(read)) return PLOXEN_INVALID_ARGUMENT;
    if ((output == nullptr && output_size != 0) || archive == nullptr)
        return failRead(core::Status::InvalidArgument, read);
    const core::EntryRead r = core::readEntry(*archive->inner, index, static_cast<uint8_t*>(output), output_size);
    giveRead(r, read);
    return toC(r.status);
}

ploxen_status ploxen_entry_read_alloc(const ploxen_archive* archive, size_t index, void** output,
                                      ploxen_entry_read* read) {
    if (optionalBad(read)) return PLOXEN_INVALID_ARGUMENT;
    // The order decides what a failed call leaves behind. Without an output there is nothing to
    // clear; after that *output is set to null before the archive is tested, so a null archive
    // also leaves a null buffer.
    if (output == nullptr) return failRead(core::Status::InvalidArgument, read);
    *output = nullptr;
    if (archive == nullptr) return failRead(core::Status::InvalidArgument, read);
    // Owns the memory until release() hands it to the caller; if it is not released, it is freed
    // on return. A damaged entry that yielded some bytes comes back with a failing status and a
    // buffer, so the caller must look at *output, not just the status, to know whether to call
    // ploxen_free.
    core::Buffer buffer;
    core::BufferAddresses tried;
    const core::EntryRead r = core::readEntryAllocated(*archive->inner, index, buffer, &tried);
    // The addresses tried say where memory ran out; after any other outcome
    // one of them may already be freed.
    giveRead(r, read, r.status == core::Status::NoMemory ? tried : core::BufferAddresses{});
    // The buffer goes to the caller when it holds the entry or any of its bytes.
    if (r.status == core::Status::Ok || r.produced != 0) *output = buffer.release();
    return toC(r.status);
}

// Must match the way core::Buffer allocates, since release() gives out that very pointer: changing
// the allocator there means changing this call. Null is accepted, as std::free ignores it.
void ploxen_free(void* buffer) { std::free(buffer); }

ploxen_status ploxen_tally_decoding(const ploxen_entry_read* read, ploxen_tallies* tallies) {
    if (requiredBad(read) || requiredBad(tallies)) return PLOXEN_INVALID_ARGUMENT;
    const ploxen_entry_read r = takeStruct(read);
    // Rebuilt from four fields of the C struct, the rest staying at their defaults. If
    // core::tallyDecoding comes to depend on another field, it has to be copied here too.
    core::EntryRead inner;
    inner.status = static_cast<core::Status>(r.status);
    inner.header.decoded = r.decoded != 0;
    inner.header.unpackedSize = r.unpacked_size;
    inner.produced = r.produced;
    // The caller's counters are read, raised by the core and written back below, so one struct
    // gathers the tallies over many calls. It should start zeroed with struct_size set; a counter
    // beyond its stated size starts from 0 on each call and is not kept.
    core::Tallies t = talliesFromC(takeStruct(tallies));
    core::tallyDecoding(inner, t);
    giveStruct(talliesToC(t), tallies);
    return PLOXEN_OK;
}

ploxen_status ploxen_tally_header(const ploxen_archive* archive, size_t index, const ploxen_entry_header* header,
                                  ploxen_tallies* tallies) {
    if (requiredBad(header) || requiredBad(tallies) || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    // No status is taken from core::tallyHeader, so an index out of range has to be caught here
    // for the caller to hear of it.
    if (index >= core::archiveEntries(*archive->inner).size()) return PLOXEN_NO_SUCH_ENTRY;
    core::Tallies t = talliesFromC(takeStruct(tallies));
    core::tallyHeader(*archive->inner, index, headerFromC(takeStruct(header)), t);
    giveStruct(talliesToC(t), tallies);
    return PLOXEN_OK;
}

size_t ploxen_archive_hint_count(const ploxen_archive* archive, const ploxen_tallies* tallies) {
    if (archive == nullptr || optionalBad(tallies)) return 0;
    const core::Tallies t = talliesOf(tallies);
    // With a null array and no room, the core just counts the hints. A bad argument above also
    // gives 0, as this function has no status to return.
    return core::archiveHints(*archive->inner, tallies ? &t : nullptr, nullptr, 0);
}

ploxen_status ploxen_archive_hint(const ploxen_archive* archive, const ploxen_tallies* tallies, size_t index,
                                  ploxen_hint* hint) {
    if (requiredBad(hint) || optionalBad(tallies) || archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    // The hints are worked out afresh on each call and not kept in the handle. Pass the same
    // tallies here as to ploxen_archive_hint_count, or the index may stand for another hint or
    // none.
    const core::Tallies t = talliesOf(tallies);
    core::Hint hints[kMostHints];
    const size_t count = core::archiveHints(*archive->inner, tallies ? &t : nullptr, hints, kMostHints);
    // The second test keeps index inside the local array even if the core were to count more hints
    // than it had room to write. An index past the end gives PLOXEN_INVALID_ARGUMENT here, not
    // PLOXEN_NO_SUCH_ENTRY.
    if (index >= count || index >= kMostHints) return PLOXEN_INVALID_ARGUMENT;
    ploxen_hint c{};
    c.kind = static_cast<int32_t>(hints[index].kind);
    c.detail = hints[index].detail;
    c.suggested = hints[index].suggested;
    c.count = hints[index].count;
    c.of = hints[index].of;
    c.volume_size = hints[index].volumeSize;
    giveStruct(c, hint);
    return PLOXEN_OK;
}

}  // extern "C"

// 1.1.0 put its four new functions in the PLOXEN_1 node, and programs built
// against it ask for them there; they now belong to PLOXEN_1.1. Each gets
// both names, as explicit versions of aliases: the old one, and the new one
// as the default that links take.
#if defined(PLOXEN_SYMBOL_VERSIONS)
#define PLOXEN_MOVED_TO_1_1(name)                                                                              \
    extern "C" __attribute__((alias(#name), visibility("default"))) decltype(name) name##_as_in_1_1_0;    \
    extern "C" __attribute__((alias(#name), visibility("default"))) decltype(name) name##_since_1_1;      \
    __asm__(".symver " #name "_as_in_1_1_0, " #name "@PLOXEN_1");                                        \
    __asm__(".symver " #name "_since_1_1, " #name "@@PLOXEN_1.1");
// An alias needs its target defined in the same translation unit, so these lines must stay in the
// file that defines the functions. In .symver a single @ binds a name for programs already linked
// against it, and @@ marks the default for new links. Both version nodes must exist in the
// linker's version script.
PLOXEN_MOVED_TO_1_1(ploxen_tally_decoding)
PLOXEN_MOVED_TO_1_1(ploxen_tally_header)
PLOXEN_MOVED_TO_1_1(ploxen_archive_hint_count)
PLOXEN_MOVED_TO_1_1(ploxen_archive_hint)
#endif
