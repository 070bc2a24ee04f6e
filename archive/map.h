// The resource map: a header of directory descriptors, then one directory of
// fixed-size entries per resource type.
//
// Header: 3-byte descriptors from byte 0 (type byte, 16-bit directory offset),
// ended by a descriptor of type 0xFF whose offset marks the end of the last
// directory. A directory runs from its own offset to the next descriptor's.
//
// Entries: 5 bytes in generation 1 (16-bit id, 24-bit volume offset / 2) or
// 6 bytes in generation 32 (16-bit id, 32-bit volume offset).
#pragma once

#include <cstdint>
#include <cstdio>

#include "archive/run_settings.h"

namespace ploxen {

constexpr uint8_t kTerminatorType = 0xFF;
constexpr int kDirectorySlots = 256;

struct DirectoryDescriptor {
    uint8_t type = kTerminatorType;
    uint16_t offset = 0;
};

// The descriptors in file order. `count` is the number of whole descriptors
// read, the terminator included when one was found.
struct DirectoryTable {
    DirectoryDescriptor slots[kDirectorySlots];
    int count = 0;
};

struct MapEntry {
    uint16_t id = 0;
    uint32_t volumeOffset = 0;
};

// Reads the header from the map's current position (its start). When the map
// format is unset it is detected from the first type byte: top bit set means
// generation 1. A map that breaks off inside its header keeps the whole
// descriptors read so far; one with no descriptor at all is taken like a lone
// terminator (generation 1, nothing to list).
void readDirectoryTable(FILE* map, RunSettings& settings, DirectoryTable& table);

// Decodes one map entry of the given generation.
MapEntry decodeMapEntry(const uint8_t* bytes, int32_t mapFormat);

// Prints the listing and saves the entries that the dump index selects.
//
// Without a terminator (256 descriptors, or a map cut short in its header),
// the last descriptor read only marks the end of the directory before it.
// A directory whose entries run past the end of the map lists the entries
// the map holds in whole; the rest of its length is reported as a hole.
void listDirectories(FILE* map, FILE* volume, const DirectoryTable& table,
                     const RunSettings& settings, int entryLength);

}  // namespace ploxen
