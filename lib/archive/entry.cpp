// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Reading one entry: its volume header, the packed bytes the volume holds,
// and its bytes copied or decoded.
//
// At the entry's volume offset the volume holds a header, then the packed
// bytes:
//   generation 1  (9 bytes):  3 unused, packed size u16, unpacked size u16, 2 unused
//   generation 32 (13 bytes): 3 unused, packed size u32, unpacked size u32, 2 unused
// An entry whose packed size is below its unpacked size is decoded with the
// archive's unpacking mode; any other is copied, cut to the unpacked size.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archive/archive_state.h"
#include "common/byte_order.h"

namespace ploxen::core {
namespace {

const Entry* entryAt(const Archive& archive, size_t index) {
    return index < archive.entries.size() ? &archive.entries[index] : nullptr;
}

// Stands for a small heap in fuzzing builds: larger buffers are not had.
uint8_t* allocate(size_t size) {
#ifdef PLOXEN_ALLOCATION_CAP
    if (size > PLOXEN_ALLOCATION_CAP) return nullptr;
#endif
    return static_cast<uint8_t*>(std::malloc(size ? size : 1));
}

// Reads the packed bytes into a buffer of their own and unpacks them.
EntryRead readWithHeader(const Archive& archive, size_t index, const EntryHeader& header, uint8_t* output,
                                size_t outputSize) {
    EntryRead read;
    read.header = header;
    if (outputSize < header.unpackedSize) {
        read.status = Status::BufferTooSmall;
        return read;
    }
    uint8_t* packed = allocate(header.packedToRead);
    if (packed == nullptr) {
        read.status = Status::NoMemory;
        return read;
    }
    size_t held = 0;
    readPackedBytes(archive, index, packed, header.packedToRead, held);
    read = unpackEntry(archive, header, packed, held, output, outputSize);
    std::free(packed);
    return read;
}

}  // namespace

Status readEntryHeader(const Archive& archive, size_t index, EntryHeader& header) noexcept {
    return readEntryHeaderAs(archive, index, archive.layout.volumeFormat, header);
}

Status readEntryHeaderAs(const Archive& archive, size_t index, int32_t volumeFormat, EntryHeader& header) noexcept {
    header = EntryHeader{};
    const Entry* entry = entryAt(archive, index);
    if (entry == nullptr) return Status::NoSuchEntry;
    if (volumeFormat != kFormat1 && volumeFormat != kFormat32) return Status::InvalidArgument;
    if (!archive.hasVolume) return Status::NoVolume;
    uint8_t bytes[13] = {};  // bytes the volume does not hold stay 0
    const size_t headerHeld = readVolume(archive, entry->volumeOffset, bytes, volumeHeaderLength(volumeFormat));
    if (volumeFormat == kFormat1) {
        header.packedSize = readLe16(bytes + 3);
        header.unpackedSize = readLe16(bytes + 5);
    } else {
        header.packedSize = readLe32(bytes + 3);
        header.unpackedSize = readLe32(bytes + 7);
    }
    header.decoded = header.packedSize < header.unpackedSize;
    // The packed bytes worth reading: all of a decoded entry's, no more than
    // a copied one keeps; of those only the ones the volume holds after the
    // header, where its size is known. A header that claims more than the
    // volume holds then costs nothing.
    header.packedToRead = header.decoded ? header.packedSize : header.unpackedSize;
    const uint64_t dataOffset = uint64_t{entry->volumeOffset} + volumeHeaderLength(volumeFormat);
    if (archive.volumeSizeKnown) {
        const uint64_t held = archive.volumeSize > dataOffset ? archive.volumeSize - dataOffset : 0;
        header.volumeShort = held < header.packedToRead;
        header.packedToRead = static_cast<uint32_t>(std::min<uint64_t>(header.packedToRead, held));
    }
    if (headerHeld < volumeHeaderLength(volumeFormat)) header.volumeShort = true;
    return Status::Ok;
}

Status readPackedBytes(const Archive& archive, size_t index, uint8_t* packed, size_t size, size_t& held) noexcept {
    held = 0;
    const Entry* entry = entryAt(archive, index);
    if (entry == nullptr) return Status::NoSuchEntry;
    if (!archive.hasVolume) return Status::NoVolume;
    if (packed == nullptr && size != 0) return Status::InvalidArgument;
    const uint64_t dataOffset = uint64_t{entry->volumeOffset} + volumeHeaderLength(archive.layout.volumeFormat);
    held = readVolume(archive, dataOffset, packed, size);
    return held < size ? Status::VolumeShort : Status::Ok;
}

EntryRead unpackEntry(const Archive& archive, const EntryHeader& header, const uint8_t* packed, size_t held,
                      uint8_t* output, size_t outputSize) noexcept {
    EntryRead read;
    read.header = header;
    read.packedHeld = static_cast<uint32_t>(std::min<size_t>(held, UINT32_MAX));
    if (outputSize < header.unpackedSize) {
        read.status = Status::BufferTooSmall;
        return read;
    }
    if ((packed == nullptr && held != 0) || (output == nullptr && header.unpackedSize != 0)) {
        read.status = Status::InvalidArgument;
        return read;
    }
    // The decoder, or the copy, sees no more than the entry's own bytes.
    const size_t unpacked = header.unpackedSize;
    if (!header.decoded) {
        read.produced = std::min(held, unpacked);
        if (read.produced != 0) std::memcpy(output, packed, read.produced);
    } else if (archive.layout.unpacking == Codec::Dcl) {
        read.dcl = dclExplode(packed, held, output, unpacked);
        read.produced = read.dcl.produced;
        read.status = read.dcl.status;
    } else {
        const DecodeResult result = lzsUnpack(packed, held, output, unpacked);
        read.produced = result.produced;
        read.status = result.status;
    }
    const bool volumeShort = header.volumeShort || held < header.packedToRead;
    if (read.status == Status::Ok && volumeShort) read.status = Status::VolumeShort;
    if (read.status == Status::Ok && header.decoded && read.produced < unpacked) read.status = Status::SizeMismatch;
    return read;
}

EntryRead readEntry(const Archive& archive, size_t index, uint8_t* output, size_t outputSize) noexcept {
    EntryRead read;
    read.status = readEntryHeader(archive, index, read.header);
    return read.status == Status::Ok ? readWithHeader(archive, index, read.header, output, outputSize) : read;
}

void BufferFree::operator()(uint8_t* buffer) const noexcept { std::free(buffer); }

EntryRead readEntryAllocated(const Archive& archive, size_t index, Buffer& output, BufferAddresses* tried) noexcept {
    output.reset();
    if (tried != nullptr) *tried = BufferAddresses{};
    EntryRead read;
    read.status = readEntryHeader(archive, index, read.header);
    if (read.status != Status::Ok) return read;
    // The packed bytes first, bounded by what the volume holds; the output
    // only then. The output is never cleared: pages that nothing writes to
    // are never touched.
    uint8_t* packed = allocate(read.header.packedToRead);
    Buffer buffer(packed != nullptr ? allocate(read.header.unpackedSize) : nullptr);
    if (tried != nullptr) {
        tried->packed = reinterpret_cast<uintptr_t>(packed);
        tried->output = reinterpret_cast<uintptr_t>(buffer.get());
    }
    if (buffer == nullptr) {
        std::free(packed);
        read.status = Status::NoMemory;
        return read;
    }
    size_t held = 0;
    readPackedBytes(archive, index, packed, read.header.packedToRead, held);
    read = unpackEntry(archive, read.header, packed, held, buffer.get(), read.header.unpackedSize);
    std::free(packed);
    output = std::move(buffer);
    return read;
}

}  // namespace ploxen::core
