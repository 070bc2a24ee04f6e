#include "archive/extract.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archive/byte_order.h"
#include "archive/catalogue.h"
#include "archive/platform_files.h"
#include "unpack/dcl.h"
#include "unpack/lzs.h"

namespace ploxen {
namespace {

struct EntrySizes {
    uint32_t packed = 0;
    uint32_t unpacked = 0;
};

constexpr uint32_t headerLength(int32_t volumeFormat) { return volumeFormat == kFormat1 ? 9 : 13; }

EntrySizes readVolumeEntryHeader(FILE* volume, int32_t volumeFormat) {
    uint8_t header[13] = {};  // bytes the volume does not hold stay 0
    std::fread(header, 1, headerLength(volumeFormat), volume);
    EntrySizes sizes;
    if (volumeFormat == kFormat1) {
        sizes.packed = readLe16(header + 3);
        sizes.unpacked = readLe16(header + 5);
    } else {
        sizes.packed = readLe32(header + 3);
        sizes.unpacked = readLe32(header + 7);
    }
    return sizes;
}

// The packed bytes worth reading: up to the packed size, and for a copied
// entry no more than it keeps; of those, only the ones the volume really
// holds after the header, where its size is known. A header that claims
// more than the volume holds then costs nothing. A volume that tells no
// size (a character device) is read up to the packed size, and the read
// says how much it holds: the buffer's pages that it does not fill are
// never touched.
uint32_t packedBytesToRead(FILE* volume, uint64_t dataOffset, const EntrySizes& sizes) {
    const uint32_t wanted = sizes.packed >= sizes.unpacked ? sizes.unpacked : sizes.packed;
    uint64_t volumeSize = 0;
    if (!platform::fileSize(volume, volumeSize)) return wanted;
    if (volumeSize <= dataOffset) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(wanted, volumeSize - dataOffset));
}

// A zero-byte buffer is valid, so at least one byte is asked for and a size
// of 0 never looks like a failed allocation. The output buffer is never
// cleared: pages that nothing writes to are never touched, so an entry that
// claims gigabytes costs only what its bytes produce. Fuzzing builds cap the
// size to stand for a small heap.
uint8_t* allocateBuffer(uint32_t size) {
#ifdef PLOXEN_ALLOCATION_CAP
    if (size > PLOXEN_ALLOCATION_CAP) return nullptr;
#endif
    return static_cast<uint8_t*>(std::malloc(size ? size : 1));
}

// Creates (or empties) the output file, unless the name reaches the open map
// or volume, which would destroy the archive being read. The file is opened
// before it is emptied so that the check sees the file the name really
// reaches, through links included.
FILE* createOutputFile(const char* name, FILE* volume, FILE* map) {
    FILE* file = platform::openUntruncated(name);
    if (file == nullptr) return nullptr;
    if (platform::sameFile(file, volume) || platform::sameFile(file, map) || !platform::setFileSize(file, 0)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// Copies or unpacks the packed bytes held and returns how many output bytes
// that produced; the rest of the output buffer is left alone.
uint32_t unpackOrCopy(const uint8_t* packed, uint32_t held, const EntrySizes& sizes, uint8_t* output,
                      int32_t unpackingMode) {
    if (sizes.packed >= sizes.unpacked) {
        if (held != 0) std::memcpy(output, packed, held);
        return held;
    }
    return unpackingMode == kFormat1 ? dclExplode(packed, held, output, sizes.unpacked)
                                     : lzsUnpack(packed, held, output, sizes.unpacked);
}

// Writes the type header and the produced bytes, then grows the file to its
// full size: the bytes nothing produced read as zeros without being written.
// False when any step fails; the caller removes the incomplete file.
bool writeOutputFile(FILE* file, uint8_t typeByte, bool withHeader, const uint8_t* output, uint32_t produced,
                     uint32_t unpackedSize) {
    uint8_t header[26];
    const size_t headerSize = withHeader ? typeHeader(typeByte, header) : 0;
    bool written = std::fwrite(header, 1, headerSize, file) == headerSize &&
                   std::fwrite(output, 1, produced, file) == produced &&
                   platform::setFileSize(file, headerSize + uint64_t{unpackedSize});
    // What did get written is dropped, so that a file the name reaches
    // through a link, which removing the name leaves behind, is left empty
    // rather than half written.
    if (!written) platform::setFileSize(file, 0);
    if (std::fclose(file) != 0) written = false;
    return written;
}

}  // namespace

std::string outputFileName(uint16_t id, uint8_t typeByte) {
    char name[16];
    const char* extension = typeExtension(typeByte);
    if (extension != nullptr)
        std::snprintf(name, sizeof name, "%d.%s", id, extension);
    else
        std::snprintf(name, sizeof name, "%d.x%02x", id, typeByte);
    return name;
}

size_t typeHeader(uint8_t typeByte, uint8_t* header) {
    static constexpr uint8_t kViewHeader[26] = {0x80, 0x80, 0x00, 0x00, 0x40, 0x01, 0xC8, 0x00, 0x05,
                                                0x00, 0x06, 0x00, 0x00, 0x01};
    static constexpr uint8_t kPicHeader[4] = {0x81, 0x81, 0x00, 0x00};
    switch (typeByte & 0x7F) {
    case 0:
        std::memcpy(header, kViewHeader, sizeof kViewHeader);
        return sizeof kViewHeader;
    case 1:
        std::memcpy(header, kPicHeader, sizeof kPicHeader);
        return sizeof kPicHeader;
    default:
        header[0] = static_cast<uint8_t>(typeByte | 0x80);
        header[1] = 0x00;
        return 2;
    }
}

void extractEntry(const MapEntry& entry, uint8_t typeByte, const RunSettings& settings, FILE* volume,
                  FILE* map) {
    std::printf(" Saving...");
    if (volume == nullptr) {
        std::printf(" Can't open volume!");
        return;
    }
    // An offset the volume cannot be positioned at reads like one beyond its
    // end: a header of zeros and no packed bytes.
    EntrySizes sizes;
    uint32_t toRead = 0;
    if (platform::seekTo(volume, entry.volumeOffset)) {
        sizes = readVolumeEntryHeader(volume, settings.volumeFormat);
        toRead = packedBytesToRead(volume, uint64_t{entry.volumeOffset} + headerLength(settings.volumeFormat), sizes);
    }

    uint8_t* packed = allocateBuffer(toRead);
    uint8_t* output = nullptr;
    if (packed != nullptr) output = allocateBuffer(sizes.unpacked);
    if (packed == nullptr || output == nullptr) {
        std::printf("\n *** Mem error (s=%p,d=%p, sl=%lx dl=%lx)", static_cast<void*>(packed),
                    static_cast<void*>(output), static_cast<unsigned long>(sizes.packed),
                    static_cast<unsigned long>(sizes.unpacked));
        std::free(packed);
        return;
    }

    const uint32_t held = static_cast<uint32_t>(std::fread(packed, 1, toRead, volume));
    const uint32_t produced = unpackOrCopy(packed, held, sizes, output, settings.unpackingMode);

    const std::string name = outputFileName(entry.id, typeByte);
    FILE* file = createOutputFile(name.c_str(), volume, map);
    if (file == nullptr) {
        std::printf(" Output error!");
    } else if (!writeOutputFile(file, typeByte, settings.headerFlag == 1, output, produced, sizes.unpacked)) {
        std::remove(name.c_str());
        std::printf(" Output error!");
    } else {
        std::printf(" -> Saved ok! (%lx->%lx)", static_cast<unsigned long>(sizes.packed),
                    static_cast<unsigned long>(sizes.unpacked));
    }
    std::free(packed);
    std::free(output);
}

}  // namespace ploxen
