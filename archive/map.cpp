/*
 * Reads the map in two passes that share the directory table and the run settings.
 * readDirectoryTable must run first: it fills the table and settles an unset map format, which
 * listDirectories then hands to decodeMapEntry for each entry. The caller's entryLength has to
 * agree with that format, because the decoder reads 5 or 6 bytes by format alone.
 */
#include "archive/map.h"

#include "archive/byte_order.h"
#include "archive/catalogue.h"
#include "archive/extract.h"

namespace ploxen {

namespace {

// The first type byte tells the generations apart: the older numbering sets
// the top bit of every type, the terminator 0xFF included.
void detectMapFormat(uint8_t firstType, RunSettings& settings) {
    settings.mapFormat = (firstType & 0x80) ? kFormat1 : kFormat32;
    std::printf("Detected ZEB%s map format...\n", formatText(settings.mapFormat));
}

}  // namespace

void readDirectoryTable(FILE* map, RunSettings& settings, DirectoryTable& table) {
    table.count = 0;
    while (table.count < kDirectorySlots) {
        uint8_t bytes[3];
        if (std::fread(bytes, 1, sizeof bytes, map) != sizeof bytes) break;
        DirectoryDescriptor& slot = table.slots[table.count++];
        slot.type = bytes[0];
        // The bytes 80 12 00 give type 0x80 and offset 0x0012, that is 18.
        slot.offset = readLe16(bytes + 1);
        if (settings.mapFormat == kFormatUnset) detectMapFormat(slot.type, settings);
        if (slot.type == kTerminatorType) break;
    }
    if (settings.mapFormat == kFormatUnset) detectMapFormat(kTerminatorType, settings);
}

MapEntry decodeMapEntry(const uint8_t* bytes, int32_t mapFormat) {
    MapEntry entry;
    entry.id = readLe16(bytes);
    // The 24-bit field counts units of two bytes: 10 00 00 is 16 and means byte 32. Even the
    // largest value doubled fits 32 bits.
    entry.volumeOffset = mapFormat == kFormat1 ? readLe24(bytes + 2) * 2 : readLe32(bytes + 2);
    return entry;
}

void listDirectories(FILE* map, FILE* volume, const DirectoryTable& table,
                     const RunSettings& settings, int entryLength) {
    // Numbering starts at 1 and runs on across directories, so a dump index names one entry of the
    // whole map.
    int32_t entryNumber = 1;
    for (int slot = 0; slot + 1 < table.count; ++slot) {
        const DirectoryDescriptor& directory = table.slots[slot];
        if (directory.type == kTerminatorType) break;
        // The difference is kept modulo 65536, so a next offset below this one yields a large
        // length, which the short read below cuts off at the map's end.
        uint16_t remaining = static_cast<uint16_t>(table.slots[slot + 1].offset - directory.offset);
        const char* name = typeName(directory.type);
        std::printf("Directory type %d (%s), offs= %x, len= %x (%d entries) :\n", directory.type,
                    name ? name : "unknown", directory.offset, remaining, remaining / entryLength);
        std::fseek(map, directory.offset, SEEK_SET);
        // With 5-byte entries a length of 23 lists four entries and leaves 3 bytes, reported as a
        // hole.
        while (remaining >= entryLength) {
            uint8_t bytes[6];
            if (std::fread(bytes, 1, static_cast<size_t>(entryLength), map) !=
                static_cast<size_t>(entryLength))
                break;  // the map ends inside this directory
            const MapEntry entry = decodeMapEntry(bytes, settings.mapFormat);
            std::printf("  #%5ld: id=%5u: vol= %2d, offs= %8lx", static_cast<long>(entryNumber),
                        entry.id, 0, static_cast<unsigned long>(entry.volumeOffset));
            if (settings.dumpIndex == -1 || settings.dumpIndex == entryNumber)
                extractEntry(entry, directory.type, settings, volume, map);
            std::printf("\n");
            remaining = static_cast<uint16_t>(remaining - entryLength);
            ++entryNumber;
        }
        if (remaining != 0) std::printf("Hole! len= %d bytes\n", remaining);
        std::printf("\n");
    }
}

}  // namespace ploxen
