// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "tests/support/archive_builder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ploxen::test {
namespace {

// Appends the low `bytes` bytes of the value, least significant first, so 0x1234 in 2 bytes
// becomes 34 12. Higher bits are dropped silently, so a caller must keep the value in range
// itself.
void putLe(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

// Both sizes are cut to 16 bits for format 1, without an error. Any format other than 1 gets the
// 4-byte fields.
Bytes volumeHeader(int volumeFormat, uint32_t packedSize, uint32_t unpackedSize) {
    Bytes header = {0x00, 0x00, 0x00};  // the leading bytes are not read by the tool
    const int width = volumeFormat == 1 ? 2 : 4;
    putLe(header, packedSize, width);
    putLe(header, unpackedSize, width);
    header.push_back(0x00);
    header.push_back(0x00);
    return header;
}

void ArchiveBuilder::add(uint8_t type, uint16_t id, uint32_t packedSize, uint32_t unpackedSize,
                         const Bytes& packed) {
    // The padding must come before the offset is recorded below; map() halves that offset for
    // format 1 and would lose an odd one's low bit.
    if (volume.size() % 2) volume.push_back(0);
    ArchiveDirectory* directory = nullptr;
    for (ArchiveDirectory& d : directories)
        if (d.type == type) directory = &d;
    if (directory == nullptr) {
        directories.push_back(ArchiveDirectory{type, {}, 0});
        // Taken after the push_back, which may move the directories and leave earlier pointers
        // dangling.
        directory = &directories.back();
    }
    // Recorded before the header is appended, so the entry points at the record's first header
    // byte.
    directory->entries.push_back(ArchiveEntry{id, static_cast<uint32_t>(volume.size())});
    const Bytes header = volumeHeader(volumeFormat, packedSize, unpackedSize);
    volume.insert(volume.end(), header.begin(), header.end());
    volume.insert(volume.end(), packed.begin(), packed.end());
}

void ArchiveBuilder::addStored(uint8_t type, uint16_t id, const Bytes& data) {
    add(type, id, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size()), data);
}

void ArchiveBuilder::addPacked(uint8_t type, uint16_t id, const Bytes& packed, uint32_t unpackedSize) {
    add(type, id, static_cast<uint32_t>(packed.size()), unpackedSize, packed);
}

void ArchiveBuilder::addSmaller(uint8_t type, uint16_t id, const Bytes& data, const Bytes& packed) {
    // Equal sizes are stored, not packed.
    if (packed.size() < data.size())
        addPacked(type, id, packed, static_cast<uint32_t>(data.size()));
    else
        addStored(type, id, data);
}

Bytes ArchiveBuilder::map() const {
    const size_t entryLength = mapFormat == 1 ? 5 : 6;
    Bytes header, body;
    // The entries start after one 3-byte row per directory plus the closing row: with two
    // directories, at 9.
    size_t offset = 3 * (directories.size() + 1);
    for (const ArchiveDirectory& d : directories) {
        header.push_back(d.type);
        putLe(header, static_cast<uint32_t>(offset), 2);
        for (const ArchiveEntry& e : d.entries) {
            putLe(body, e.id, 2);
            if (mapFormat == 1)
                putLe(body, e.volumeOffset / 2, 3);
            else
                putLe(body, e.volumeOffset, 4);
        }
        // The filler is counted in the offset too, so that the next directory's row still points
        // at its first entry.
        body.insert(body.end(), d.holeBytes, 0xEE);
        offset += d.entries.size() * entryLength + d.holeBytes;
    }
    // Offsets only grow, so checking the final one also covers those already written in 2 bytes
    // above.
    if (offset > 0xFFFF) throw std::length_error("map too large for 16-bit offsets");
    header.push_back(0xFF);
    // The closing row holds the end of the body, which bounds the last directory.
    putLe(header, static_cast<uint32_t>(offset), 2);
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace ploxen::test
