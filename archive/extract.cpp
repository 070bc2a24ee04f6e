#include "archive/extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "archive/byte_order.h"
#include "archive/catalogue.h"
#include "unpack/dcl.h"
#include "unpack/lzs.h"

namespace ploxen {
namespace {

struct EntrySizes {
    uint32_t packed = 0;
    uint32_t unpacked = 0;
};

EntrySizes readVolumeEntryHeader(FILE* volume, int32_t volumeFormat) {
    uint8_t header[13] = {};  // bytes the volume does not hold stay 0
    EntrySizes sizes;
    if (volumeFormat == kFormat1) {
        std::fread(header, 1, 9, volume);
        sizes.packed = readLe16(header + 3);
        sizes.unpacked = readLe16(header + 5);
    } else {
        std::fread(header, 1, 13, volume);
        sizes.packed = readLe32(header + 3);
        sizes.unpacked = readLe32(header + 7);
    }
    return sizes;
}

// A zero-byte buffer is valid, so at least one byte is asked for and a size
// of 0 never looks like a failed allocation. Fuzzing builds cap the size to
// stand for a small heap.
uint8_t* allocateBuffer(uint32_t size, bool zeroed) {
#ifdef PLOXEN_ALLOCATION_CAP
    if (size > PLOXEN_ALLOCATION_CAP) return nullptr;
#endif
    const size_t bytes = size ? size : 1;
    return static_cast<uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
}

bool sameFile(const struct stat& a, FILE* file) {
    struct stat other;
    return file != nullptr && fstat(fileno(file), &other) == 0 && a.st_dev == other.st_dev &&
           a.st_ino == other.st_ino;
}

// Creates (or empties) the output file, unless the name reaches the open map
// or volume, which would destroy the archive being read. The file is opened
// before it is emptied so that the check sees the file the name really
// reaches, through links included.
FILE* createOutputFile(const char* name, FILE* volume, FILE* map) {
    const int fd = open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat target;
    if (fstat(fd, &target) != 0 || sameFile(target, volume) || sameFile(target, map) ||
        ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "wb+");
    if (file == nullptr) close(fd);
    return file;
}

void unpackOrCopy(const uint8_t* packed, const EntrySizes& sizes, uint8_t* output, int32_t unpackingMode) {
    if (sizes.packed >= sizes.unpacked) {
        if (sizes.unpacked != 0) std::memcpy(output, packed, sizes.unpacked);
        return;
    }
    const uint32_t produced = unpackingMode == kFormat1
                                  ? dclExplode(packed, sizes.packed, output, sizes.unpacked)
                                  : lzsUnpack(packed, sizes.packed, output, sizes.unpacked);
    // What the stream did not produce is 0 (this also clears the slack that a
    // fast copy may have written past the last produced byte).
    std::memset(output + produced, 0, sizes.unpacked - produced);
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
    // end: a header of zeros.
    EntrySizes sizes;
    if (std::fseek(volume, static_cast<long>(entry.volumeOffset), SEEK_SET) == 0)
        sizes = readVolumeEntryHeader(volume, settings.volumeFormat);

    // The packed buffer starts zeroed, so packed bytes the volume does not
    // hold read as 0.
    uint8_t* packed = allocateBuffer(sizes.packed, true);
    uint8_t* output = nullptr;
    if (packed != nullptr) output = allocateBuffer(sizes.unpacked, false);
    if (packed == nullptr || output == nullptr) {
        std::printf("\n *** Mem error (s=%p,d=%p, sl=%lx dl=%lx)", static_cast<void*>(packed),
                    static_cast<void*>(output), static_cast<unsigned long>(sizes.packed),
                    static_cast<unsigned long>(sizes.unpacked));
        std::free(packed);
        return;
    }

    std::fread(packed, 1, sizes.packed, volume);
    unpackOrCopy(packed, sizes, output, settings.unpackingMode);

    FILE* file = createOutputFile(outputFileName(entry.id, typeByte).c_str(), volume, map);
    if (file == nullptr) {
        std::printf(" Output error!");
    } else {
        if (settings.headerFlag == 1) {
            uint8_t header[26];
            std::fwrite(header, 1, typeHeader(typeByte, header), file);
        }
        std::fwrite(output, 1, sizes.unpacked, file);
        std::fclose(file);
        std::printf(" -> Saved ok! (%lx->%lx)", static_cast<unsigned long>(sizes.packed),
                    static_cast<unsigned long>(sizes.unpacked));
    }
    std::free(packed);
    std::free(output);
}

}  // namespace ploxen
