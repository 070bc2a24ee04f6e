// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The map: a header of directory descriptors, then one directory of
// fixed-size entries per resource type.
//
// Header: 3-byte descriptors from byte 0 (type byte, 16-bit directory
// offset), ended by a descriptor of type 0xFF whose offset marks the end of
// the last directory. A directory runs from its own offset to the next
// descriptor's, the length kept to 16 bits.
//
// Entries: 5 bytes in generation 1 (16-bit id, 24-bit volume offset / 2) or
// 6 bytes in generation 32 (16-bit id, 32-bit volume offset).
#include <algorithm>

#include "archive/archive_state.h"
#include "common/byte_order.h"

namespace ploxen::core {
namespace {

constexpr uint8_t kTerminatorType = 0xFF;
constexpr size_t kDirectorySlots = 256;

struct Descriptor {
    uint8_t type;
    uint16_t offset;
};

// The whole descriptors the map holds, up to and including the terminator,
// at most 256 of them.
struct DescriptorTable {
    Descriptor items[kDirectorySlots];
    size_t size = 0;
    bool empty() const { return size == 0; }
    const Descriptor& front() const { return items[0]; }
    const Descriptor& back() const { return items[size - 1]; }
};

DescriptorTable readDescriptors(const uint8_t* map, size_t size) {
    DescriptorTable table;
    for (size_t at = 0; table.size < kDirectorySlots && at + 3 <= size; at += 3) {
        table.items[table.size++] = Descriptor{map[at], readLe16(map + at + 1)};
        if (map[at] == kTerminatorType) break;
    }
    return table;
}

// Completes the settings as the program does: the map format from the first
// type byte (the older numbering sets the top bit of every type, the
// terminator included, so a map with no descriptor reads as generation 1),
// then the volume format from the map format and the unpacking mode from
// the volume format.
ArchiveLayout resolveDefaults(const ArchiveOptions& options, const DescriptorTable& table) {
    ArchiveLayout layout;
    layout.mapFormat = options.mapFormat;
    if (layout.mapFormat == kFormatUnset) {
        const uint8_t firstType = table.empty() ? kTerminatorType : table.front().type;
        layout.mapFormat = (firstType & 0x80) ? kFormat1 : kFormat32;
        layout.mapFormatDetected = true;
    }
    layout.volumeFormat = options.volumeFormat;
    if (layout.volumeFormat == kFormatUnset) layout.volumeFormat = layout.mapFormat;
    layout.entryLength = layout.mapFormat == kFormat1 ? 5 : 6;
    layout.unpacking = options.unpacking;
    if (layout.unpacking == Codec::Unset) layout.unpacking = generationCodec(layout.volumeFormat);
    return layout;
}

Entry decodeEntry(const uint8_t* bytes, int32_t mapFormat) {
    Entry entry;
    entry.id = readLe16(bytes);
    entry.volumeOffset = mapFormat == kFormat1 ? readLe24(bytes + 2) * 2 : readLe32(bytes + 2);
    return entry;
}

}  // namespace

bool indexMap(const uint8_t* map, size_t size, const ArchiveOptions& options, Archive& archive) {
    const DescriptorTable table = readDescriptors(map, size);
    archive.mapShape.descriptors = static_cast<uint32_t>(table.size);
    archive.mapShape.terminated = !table.empty() && table.back().type == kTerminatorType;
    archive.layout = resolveDefaults(options, table);
    const size_t entryLength = static_cast<size_t>(archive.layout.entryLength);
    // Each descriptor but the last read opens a directory that ends where the
    // next one begins; the walk stops at the terminator. The first walk
    // counts, the second fills the blocks it sized.
    Directory* directories = nullptr;
    Entry* entries = nullptr;
    for (int walk = 0; walk < 2; ++walk) {
        size_t directoryCount = 0;
        size_t entryCount = 0;
        for (size_t slot = 0; slot + 1 < table.size && table.items[slot].type != kTerminatorType; ++slot) {
            Directory directory;
            directory.type = table.items[slot].type;
            directory.offset = table.items[slot].offset;
            directory.length = static_cast<uint16_t>(table.items[slot + 1].offset - table.items[slot].offset);
            directory.firstEntry = static_cast<uint32_t>(entryCount);
            size_t at = directory.offset;
            size_t remaining = directory.length;
            for (; remaining >= entryLength && at + entryLength <= size; remaining -= entryLength, at += entryLength) {
                if (entries != nullptr) {
                    Entry& entry = entries[entryCount];
                    entry = decodeEntry(map + at, archive.layout.mapFormat);
                    entry.type = directory.type;
                    entry.directory = static_cast<uint32_t>(directoryCount);
                }
                ++entryCount;
                ++directory.entryCount;
            }
            directory.holeBytes = static_cast<uint32_t>(remaining);
            if (directories != nullptr) directories[directoryCount] = directory;
            ++directoryCount;
        }
        if (walk == 0) {
            if (!archive.directories.allocate(directoryCount) || !archive.entries.allocate(entryCount)) return false;
            directories = archive.directories.data();
            entries = archive.entries.data();
        }
    }
    if (!archive.sortedOffsets.allocate(archive.entries.size())) return false;
    for (size_t i = 0; i < archive.entries.size(); ++i) archive.sortedOffsets[i] = archive.entries[i].volumeOffset;
    std::sort(archive.sortedOffsets.begin(), archive.sortedOffsets.end());
    return true;
}

}  // namespace ploxen::core
