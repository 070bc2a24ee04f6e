// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The rules that judge an archive's settings from what it shows. Each rule
// needs a clear majority and, where entries are counted, at least three of
// them, so that one odd entry never points the wrong way.
#include <algorithm>

#include "archive/archive_state.h"

namespace ploxen::core {
namespace {

// A map's 16-bit offsets and lengths reach no further than 128 KiB; a file
// twice that size is no map.
constexpr uint64_t kLargestMap = 256 * 1024;

constexpr int32_t otherFormat(int32_t format) { return format == kFormat1 ? kFormat32 : kFormat1; }

// Why the map does not look like one, or 0.
int32_t mapFault(const Archive& archive) {
    const MapShape& shape = archive.mapShape;
    if (shape.sizeKnown && shape.size > kLargestMap) return static_cast<int32_t>(MapFault::TooLarge);
    if (!shape.terminated) return static_cast<int32_t>(MapFault::NoEndMarker);
    const uint32_t tableBytes = 3 * shape.descriptors;
    for (const Directory& directory : archive.directories.span()) {
        if (directory.offset < tableBytes) return static_cast<int32_t>(MapFault::DirectoryInTable);
        // A length that wraps past 16 bits: the next directory starts before this one.
        if (uint32_t{directory.offset} + directory.length > 0xFFFF)
            return static_cast<int32_t>(MapFault::DirectoriesOutOfOrder);
        if (shape.sizeKnown && directory.length != 0 && directory.offset >= shape.size)
            return static_cast<int32_t>(MapFault::DirectoryPastEnd);
    }
    return 0;
}

// The map read with the wrong entry size: every directory holds whole
// entries of the other size and not of this one; or, where the volume's
// size is known, it is empty, or most entries point past its end.
bool mapFormatHint(const Archive& archive, Hint& hint) {
    const int32_t used = archive.layout.entryLength;
    const int32_t other = used == 5 ? 6 : 5;
    bool anyLength = false;
    bool allOther = true;
    bool allUsed = true;
    for (const Directory& directory : archive.directories.span()) {
        if (directory.length == 0) continue;
        anyLength = true;
        allOther = allOther && directory.length % other == 0;
        allUsed = allUsed && directory.length % used == 0;
    }
    hint.suggested = otherFormat(archive.layout.mapFormat);
    if (anyLength && allOther && !allUsed) {
        hint.kind = HintKind::MapEntrySize;
        hint.detail = other;
        return true;
    }
    uint64_t volumeSize = 0;
    const size_t entries = archive.entries.size();
    if (!archiveVolumeSize(archive, volumeSize) || entries == 0) return false;
    if (volumeSize == 0) {
        hint.kind = HintKind::VolumeEmpty;
        return true;
    }
    size_t past = 0;
    for (const Entry& entry : archive.entries.span()) past += entry.volumeOffset >= volumeSize ? 1 : 0;
    if (past * 2 <= entries) return false;
    hint.kind = HintKind::EntriesPastVolume;
    hint.count = past;
    hint.of = entries;
    hint.volumeSize = volumeSize;
    return true;
}

}  // namespace

uint64_t entryEnd(const Entry& entry, const EntryHeader& header, int32_t volumeFormat) noexcept {
    return uint64_t{entry.volumeOffset} + volumeHeaderLength(volumeFormat) + header.packedSize;
}

bool headerFits(const Archive& archive, const Entry& entry, const EntryHeader& header, int32_t volumeFormat) noexcept {
    if (header.unpackedSize == 0 && header.packedSize > 0) return false;
    const uint64_t end = entryEnd(entry, header, volumeFormat);
    uint64_t volumeSize = 0;
    if (archiveVolumeSize(archive, volumeSize) && end > volumeSize) return false;
    const auto offsets = archive.sortedOffsets.span();
    const auto next = std::upper_bound(offsets.begin(), offsets.end(), entry.volumeOffset);
    return next == offsets.end() || end <= *next;
}

namespace {

// Most of the entries counted, and at least three.
bool mostOf(uint64_t count, uint64_t of) { return count >= 3 && count * 2 > of; }

}  // namespace

void tallyDecoding(const EntryRead& read, Tallies& tallies) noexcept {
    if (!read.header.decoded) return;
    ++tallies.decoded;
    // A volume that holds less than the header claims is the volume's
    // fault, not the decoder's.
    const bool clean = read.status == Status::VolumeShort ||
                       (read.status == Status::Ok && read.produced == read.header.unpackedSize);
    if (!clean) ++tallies.decodedBadly;
}

void tallyHeader(const Archive& archive, size_t index, const EntryHeader& header, Tallies& tallies) noexcept {
    if (index >= archive.entries.size()) return;
    ++tallies.checked;
    const Entry& entry = archive.entries[index];
    const int32_t used = archive.layout.volumeFormat;
    const int32_t other = otherFormat(used);
    EntryHeader otherHeader;
    if (!headerFits(archive, entry, header, used) &&
        readEntryHeaderAs(archive, index, other, otherHeader) == Status::Ok &&
        headerFits(archive, entry, otherHeader, other))
        ++tallies.volumeFormatMisfits;
}

size_t archiveHints(const Archive& archive, const Tallies* tallies, Hint* hints, size_t capacity) noexcept {
    size_t count = 0;
    const auto add = [&](const Hint& hint) {
        if (count < capacity) hints[count] = hint;
        ++count;
    };
    Hint hint;
    if (const int32_t fault = mapFault(archive)) {
        hint.kind = HintKind::NotAMap;
        hint.detail = fault;
        add(hint);
    } else if (mapFormatHint(archive, hint)) {
        add(hint);
    }
    if (tallies == nullptr) return count;
    // Headers read the wrong way also decode badly: the volume format is
    // the cause to name then, not the unpacking mode.
    if (mostOf(tallies->volumeFormatMisfits, tallies->checked)) {
        Hint volume;
        volume.kind = HintKind::VolumeFormat;
        volume.suggested = otherFormat(archive.layout.volumeFormat);
        volume.count = tallies->volumeFormatMisfits;
        volume.of = tallies->checked;
        add(volume);
    } else if (mostOf(tallies->decodedBadly, tallies->decoded)) {
        Hint unpacking;
        unpacking.kind = HintKind::Unpacking;
        unpacking.suggested = static_cast<int32_t>(archive.layout.unpacking == Codec::Dcl ? Codec::Lzs : Codec::Dcl);
        unpacking.count = tallies->decodedBadly;
        unpacking.of = tallies->decoded;
        add(unpacking);
    }
    return count;
}

}  // namespace ploxen::core
