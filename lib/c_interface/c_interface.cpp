// The C interface: thin wrappers over the C++ one. Nothing here throws (the
// C++ functions are all noexcept), and the handle is the C++ archive itself.
#include <cstdlib>
#include <new>

#include "ploxen/ploxen.h"
#include "ploxen/ploxen.hpp"

// Each C handle holds its C++ object.
struct ploxen_archive {
    ploxen::ArchiveHandle inner;
};

struct ploxen_unpacker {
    ploxen::UnpackerHandle inner;
};

struct ploxen_packer {
    ploxen::PackerHandle inner;
};

namespace {

ploxen_status toC(ploxen::Status status) { return static_cast<ploxen_status>(status); }

ploxen::ArchiveOptions optionsOf(const ploxen_archive_options* options) {
    ploxen::ArchiveOptions result;
    if (options != nullptr) {
        result.mapFormat = options->map_format;
        result.volumeFormat = options->volume_format;
        result.unpackingMode = options->unpacking_mode;
    }
    return result;
}

// Wraps a C++ object that was made in a handle of the C interface.
template <typename Handle, typename Inner>
ploxen_status handOut(ploxen::Status status, Inner& made, Handle** out) {
    if (status != ploxen::Status::Ok) return toC(status);
    auto* handle = new (std::nothrow) Handle;
    if (handle == nullptr) return PLOXEN_NO_MEMORY;
    handle->inner = std::move(made);
    *out = handle;
    return PLOXEN_OK;
}

void fillRead(const ploxen::EntryRead& from, ploxen_entry_read* to) {
    if (to == nullptr) return;
    to->status = toC(from.status);
    to->packed_size = from.header.packedSize;
    to->unpacked_size = from.header.unpackedSize;
    to->packed_held = from.packedHeld;
    to->produced = from.produced;
    to->decoded = from.header.decoded ? 1 : 0;
    to->literal_mode = from.dcl.literalMode;
    to->dictionary_bits = from.dcl.dictionaryBits;
}

void fillDecode(ploxen::Status status, size_t produced, int32_t literalMode, int32_t dictionaryBits,
                ploxen_decode_result* to) {
    if (to == nullptr) return;
    to->status = toC(status);
    to->produced = produced;
    to->literal_mode = literalMode;
    to->dictionary_bits = dictionaryBits;
}

ploxen::PackOptions packOptionsOf(const ploxen_pack_options* options) {
    ploxen::PackOptions result;
    if (options != nullptr) {
        if (options->level != 0) result.level = options->level;
        result.codedLiterals = options->coded_literals != 0;
        if (options->dictionary_size != 0) result.dictionarySize = options->dictionary_size;
    }
    return result;
}

void fillStep(const ploxen::StreamStep& s, ploxen_stream_step* step) {
    if (step == nullptr) return;
    step->status = toC(s.status);
    step->consumed = s.consumed;
    step->produced = s.produced;
    step->finished = s.finished ? 1 : 0;
}


}  // namespace

extern "C" {

const char* ploxen_status_text(int status) { return ploxen::statusText(static_cast<ploxen::Status>(status)); }

const char* ploxen_version(void) { return ploxen::versionText(); }

const char* ploxen_type_name(uint8_t type_byte) { return ploxen::typeName(type_byte); }

const char* ploxen_type_extension(uint8_t type_byte) { return ploxen::typeExtension(type_byte); }

size_t ploxen_output_file_name(uint16_t id, uint8_t type_byte, char* name, size_t size) {
    return ploxen::outputFileName(id, type_byte, name, size);
}

size_t ploxen_type_header(uint8_t type_byte, uint8_t* header) {
    return header == nullptr ? 0 : ploxen::typeHeader(type_byte, header);
}

ploxen_status ploxen_lzs_unpack(const void* packed, size_t packed_size, void* output, size_t output_size,
                                ploxen_decode_result* result) {
    const ploxen::DecodeResult r = ploxen::lzsUnpack(static_cast<const uint8_t*>(packed), packed_size,
                                                     static_cast<uint8_t*>(output), output_size);
    fillDecode(r.status, r.produced, 0, 0, result);
    return toC(r.status);
}

ploxen_status ploxen_dcl_explode(const void* packed, size_t packed_size, void* output, size_t output_size,
                                 ploxen_decode_result* result) {
    const ploxen::DclResult r = ploxen::dclExplode(static_cast<const uint8_t*>(packed), packed_size,
                                                   static_cast<uint8_t*>(output), output_size);
    fillDecode(r.status, r.produced, r.literalMode, r.dictionaryBits, result);
    return toC(r.status);
}

ploxen_status ploxen_unpacker_create(int format, ploxen_unpacker** unpacker) {
    if (unpacker == nullptr) return PLOXEN_INVALID_ARGUMENT;
    *unpacker = nullptr;
    ploxen::UnpackerHandle made;
    return handOut(ploxen::createUnpacker(static_cast<ploxen::StreamFormat>(format), made), made, unpacker);
}

void ploxen_unpacker_free(ploxen_unpacker* unpacker) { delete unpacker; }

ploxen_status ploxen_unpacker_step(ploxen_unpacker* unpacker, const void* input, size_t input_size, void* output,
                                   size_t output_size, int last_input, ploxen_stream_step* step) {
    if (unpacker == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const ploxen::StreamStep s =
        ploxen::unpackStream(*unpacker->inner, static_cast<const uint8_t*>(input), input_size,
                             static_cast<uint8_t*>(output), output_size, last_input != 0);
    fillStep(s, step);
    return toC(s.status);
}

ploxen_status ploxen_unpacker_totals(const ploxen_unpacker* unpacker, ploxen_stream_totals* totals) {
    if (unpacker == nullptr || totals == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const ploxen::StreamTotals t = ploxen::unpackerTotals(*unpacker->inner);
    totals->consumed = t.consumed;
    totals->produced = t.produced;
    totals->header_read = t.headerRead ? 1 : 0;
    totals->literal_mode = t.literalMode;
    totals->dictionary_bits = t.dictionaryBits;
    return PLOXEN_OK;
}


size_t ploxen_lzs_pack_bound(size_t size) { return ploxen::lzsPackBound(size); }

size_t ploxen_dcl_implode_bound(size_t size, const ploxen_pack_options* options) {
    return ploxen::dclImplodeBound(size, packOptionsOf(options));
}

ploxen_status ploxen_lzs_pack(const void* input, size_t input_size, void* output, size_t output_size,
                              const ploxen_pack_options* options, size_t* produced) {
    const ploxen::PackResult r = ploxen::lzsPack(static_cast<const uint8_t*>(input), input_size,
                                                 static_cast<uint8_t*>(output), output_size, packOptionsOf(options));
    if (produced != nullptr) *produced = r.produced;
    return toC(r.status);
}

ploxen_status ploxen_dcl_implode(const void* input, size_t input_size, void* output, size_t output_size,
                                 const ploxen_pack_options* options, size_t* produced) {
    const ploxen::PackResult r = ploxen::dclImplode(static_cast<const uint8_t*>(input), input_size,
                                                    static_cast<uint8_t*>(output), output_size, packOptionsOf(options));
    if (produced != nullptr) *produced = r.produced;
    return toC(r.status);
}

ploxen_status ploxen_packer_create(int format, const ploxen_pack_options* options,
                                   ploxen_packer** packer) {
    if (packer == nullptr) return PLOXEN_INVALID_ARGUMENT;
    *packer = nullptr;
    ploxen::PackerHandle made;
    return handOut(ploxen::createPacker(static_cast<ploxen::StreamFormat>(format), packOptionsOf(options), made),
                   made, packer);
}

void ploxen_packer_free(ploxen_packer* packer) { delete packer; }

ploxen_status ploxen_packer_step(ploxen_packer* packer, const void* input, size_t input_size, void* output,
                                 size_t output_size, int last_input, ploxen_stream_step* step) {
    if (packer == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const ploxen::StreamStep s = ploxen::packStream(*packer->inner, static_cast<const uint8_t*>(input), input_size,
                                                    static_cast<uint8_t*>(output), output_size, last_input != 0);
    fillStep(s, step);
    return toC(s.status);
}

ploxen_status ploxen_archive_open(const char* map_path, const char* volume_path,
                                  const ploxen_archive_options* options, ploxen_archive** archive) {
    if (archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    *archive = nullptr;
    if (map_path == nullptr) return PLOXEN_INVALID_ARGUMENT;
    ploxen::ArchiveHandle opened;
    return handOut(ploxen::openArchive(map_path, volume_path, optionsOf(options), opened), opened, archive);
}

ploxen_status ploxen_archive_open_memory(const void* map, size_t map_size, const void* volume, size_t volume_size,
                                         const ploxen_archive_options* options, ploxen_archive** archive) {
    if (archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    *archive = nullptr;
    if (map == nullptr && map_size != 0) return PLOXEN_INVALID_ARGUMENT;
    ploxen::ArchiveHandle opened;
    const std::span<const uint8_t> mapBytes(static_cast<const uint8_t*>(map), map_size);
    return handOut(ploxen::openArchiveInMemory(mapBytes, static_cast<const uint8_t*>(volume), volume_size,
                                               optionsOf(options), opened),
                   opened, archive);
}

void ploxen_archive_close(ploxen_archive* archive) { delete archive; }

ploxen_status ploxen_archive_layout(const ploxen_archive* archive, ploxen_layout* layout) {
    if (archive == nullptr || layout == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const ploxen::ArchiveLayout l = ploxen::archiveLayout(*archive->inner);
    layout->map_format = l.mapFormat;
    layout->volume_format = l.volumeFormat;
    layout->unpacking_mode = l.unpackingMode;
    layout->map_format_detected = l.mapFormatDetected ? 1 : 0;
    layout->entry_length = l.entryLength;
    return PLOXEN_OK;
}

const char* ploxen_archive_volume_name(const ploxen_archive* archive) {
    return archive == nullptr ? "" : ploxen::archiveVolumeName(*archive->inner);
}

int ploxen_archive_has_volume(const ploxen_archive* archive) {
    return archive != nullptr && ploxen::archiveHasVolume(*archive->inner) ? 1 : 0;
}

ploxen_status ploxen_archive_map_shape(const ploxen_archive* archive, ploxen_map_shape* shape) {
    if (archive == nullptr || shape == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const ploxen::MapShape s = ploxen::archiveMapShape(*archive->inner);
    shape->size = s.size;
    shape->size_known = s.sizeKnown ? 1 : 0;
    shape->descriptors = s.descriptors;
    shape->terminated = s.terminated ? 1 : 0;
    return PLOXEN_OK;
}

int ploxen_archive_volume_size(const ploxen_archive* archive, uint64_t* size) {
    if (archive == nullptr || size == nullptr) return 0;
    return ploxen::archiveVolumeSize(*archive->inner, *size) ? 1 : 0;
}

size_t ploxen_archive_directory_count(const ploxen_archive* archive) {
    return archive == nullptr ? 0 : ploxen::archiveDirectories(*archive->inner).size();
}

ploxen_status ploxen_archive_directory(const ploxen_archive* archive, size_t index, ploxen_directory* directory) {
    if (archive == nullptr || directory == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const auto directories = ploxen::archiveDirectories(*archive->inner);
    if (index >= directories.size()) return PLOXEN_NO_SUCH_ENTRY;
    const ploxen::Directory& d = directories[index];
    directory->type = d.type;
    directory->offset = d.offset;
    directory->length = d.length;
    directory->first_entry = d.firstEntry;
    directory->entry_count = d.entryCount;
    directory->hole_bytes = d.holeBytes;
    return PLOXEN_OK;
}

size_t ploxen_archive_entry_count(const ploxen_archive* archive) {
    return archive == nullptr ? 0 : ploxen::archiveEntries(*archive->inner).size();
}

ploxen_status ploxen_archive_entry(const ploxen_archive* archive, size_t index, ploxen_entry* entry) {
    if (archive == nullptr || entry == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const auto entries = ploxen::archiveEntries(*archive->inner);
    if (index >= entries.size()) return PLOXEN_NO_SUCH_ENTRY;
    entry->type = entries[index].type;
    entry->id = entries[index].id;
    entry->volume_offset = entries[index].volumeOffset;
    entry->directory = entries[index].directory;
    return PLOXEN_OK;
}

ploxen_status ploxen_entry_header(const ploxen_archive* archive, size_t index, ploxen_entry_read* read) {
    if (archive == nullptr || read == nullptr) return PLOXEN_INVALID_ARGUMENT;
    ploxen::EntryRead r;
    r.status = ploxen::readEntryHeader(*archive->inner, index, r.header);
    fillRead(r, read);
    return read->status;
}

ploxen_status ploxen_entry_packed(const ploxen_archive* archive, size_t index, void* packed, size_t size,
                                  size_t* held) {
    if (archive == nullptr || held == nullptr) return PLOXEN_INVALID_ARGUMENT;
    return toC(ploxen::readPackedBytes(*archive->inner, index, static_cast<uint8_t*>(packed), size, *held));
}

ploxen_status ploxen_entry_read_into(const ploxen_archive* archive, size_t index, void* output, size_t output_size,
                                     ploxen_entry_read* read) {
    if (archive == nullptr) return PLOXEN_INVALID_ARGUMENT;
    const ploxen::EntryRead r =
        ploxen::readEntry(*archive->inner, index, static_cast<uint8_t*>(output), output_size);
    fillRead(r, read);
    return toC(r.status);
}

ploxen_status ploxen_entry_read_alloc(const ploxen_archive* archive, size_t index, void** output,
                                      ploxen_entry_read* read) {
    if (archive == nullptr || output == nullptr) return PLOXEN_INVALID_ARGUMENT;
    *output = nullptr;
    ploxen::Buffer buffer;
    const ploxen::EntryRead r = ploxen::readEntryAllocated(*archive->inner, index, buffer);
    fillRead(r, read);
    *output = buffer.release();
    return toC(r.status);
}

void ploxen_free(void* buffer) { std::free(buffer); }

}  // extern "C"
