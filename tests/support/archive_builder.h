// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Builds map and volume files of either generation for the tests, the
// samples and the fuzz corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ploxen::test {

using Bytes = std::vector<uint8_t>;

struct ArchiveEntry {
    uint16_t id = 0;
    uint32_t volumeOffset = 0;
};

struct ArchiveDirectory {
    uint8_t type = 0;
    std::vector<ArchiveEntry> entries;
    size_t holeBytes = 0;  // filler bytes after the entries
};

struct ArchiveBuilder {
    int mapFormat = 1;     // 1: 5-byte entries, 32: 6-byte entries
    int volumeFormat = 1;  // 1: 9-byte headers with 16-bit sizes, 32: 13-byte headers
    std::vector<ArchiveDirectory> directories;
    Bytes volume;

    // Appends a volume record (header and packed bytes) and a map entry in a
    // directory of `type` (created on first use). Records start on even
    // offsets so that generation-1 maps can address them.
    void add(uint8_t type, uint16_t id, uint32_t packedSize, uint32_t unpackedSize, const Bytes& packed);
    // Convenience forms: stored bytes, or packed bytes of a known unpacked size.
    void addStored(uint8_t type, uint16_t id, const Bytes& data);
    void addPacked(uint8_t type, uint16_t id, const Bytes& packed, uint32_t unpackedSize);
    // Packed when that is smaller, stored otherwise, as an archiver would.
    void addSmaller(uint8_t type, uint16_t id, const Bytes& data, const Bytes& packed);

    Bytes map() const;
};

Bytes volumeHeader(int volumeFormat, uint32_t packedSize, uint32_t unpackedSize);
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

}  // namespace ploxen::test
