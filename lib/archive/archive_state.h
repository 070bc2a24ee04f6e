// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// What an open archive holds: its settings, its directories and entries as
// read from the map at opening, and where its volume's bytes come from.
// Nothing in it changes after opening.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform_files.h"
#include "archive/archive.h"
#include "common/block.h"

namespace ploxen::core {

// A map's offsets are 16-bit and so are its directories' lengths: no entry
// ends past byte 2 * 65535, and nothing beyond it is ever read.
constexpr size_t kMapBytesUsed = 2 * 65535;

// An entry's header in the volume: 9 bytes in volume format 1, 13 in 32.
constexpr uint32_t volumeHeaderLength(int32_t volumeFormat) { return volumeFormat == kFormat1 ? 9 : 13; }

struct Archive {
    ArchiveLayout layout;
    MapShape mapShape;
    Block<Directory> directories;
    Block<Entry> entries;
    Block<uint32_t> sortedOffsets;  // the entries' volume offsets, ascending
    Block<char> volumeName;  // ends in a 0; empty for a volume in memory
    // The map as given, so that the archive can be judged under other
    // settings: its path (ends in a 0) for an archive of files, else a
    // copy of the bytes the map's offsets reach.
    Block<char> mapPath;
    Block<uint8_t> mapBytes;

    // The files stay open while the archive is, so that their identities
    // keep naming them.
    platform::InputFile mapFile;
    platform::InputFile volumeFile;
    platform::FileIdentity mapIdentity;
    platform::FileIdentity volumeIdentity;

    // The volume: a file, bytes in memory, or neither.
    bool hasVolume = false;
    const uint8_t* volumeBytes = nullptr;  // in memory when not null
    bool volumeSizeKnown = false;
    uint64_t volumeSize = 0;

    ~Archive() {
        platform::closeFile(mapFile);
        platform::closeFile(volumeFile);
    }
};

// Reads the directory table from the map's first bytes, detects the map
// format where it is unset, fills in the other settings, and lists the
// directories and entries; false when the memory for them is not there.
[[nodiscard]] bool indexMap(const uint8_t* map, size_t size, const ArchiveOptions& options, Archive& archive);

// The volume byte after an entry's packed bytes, its header read as
// `volumeFormat` lays it out.
uint64_t entryEnd(const Entry& entry, const EntryHeader& header, int32_t volumeFormat) noexcept;

// Whether an entry's header, read as `volumeFormat`, can be right: no packed
// bytes with nothing to unpack, none past the volume's end (where its size
// is known) or into the next entry. What judging a volume format rests on.
bool headerFits(const Archive& archive, const Entry& entry, const EntryHeader& header, int32_t volumeFormat) noexcept;

// The length of the map's folder in its path: everything up to its last
// separator ("/", and on Windows also "\\" and a drive's ":"), or 0.
size_t folderLengthOf(const char* mapPath) noexcept;

// Reads up to `size` volume bytes at `offset`; returns how many it held.
size_t readVolume(const Archive& archive, uint64_t offset, uint8_t* buffer, size_t size);

}  // namespace ploxen::core
