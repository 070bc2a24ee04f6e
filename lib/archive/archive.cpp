// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Opening an archive from files or from memory, and what an open archive
// tells about itself.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "archive/archive_state.h"

namespace ploxen::core {
namespace {

// The volume's name: `name`, behind the first `folderLength` bytes of
// `folder`. False when the memory for it is not there.
bool nameVolume(Archive& archive, const char* folder, size_t folderLength, const char* name) {
    const size_t nameLength = std::strlen(name);
    // The extra byte is for the final 0: "maps/" and "resource.000" take 5 + 12 + 1 = 18 bytes.
    if (!archive.volumeName.allocate(folderLength + nameLength + 1)) return false;
    // Callers with no folder pass null and length 0, and memcpy must not be handed a null pointer.
    if (folderLength != 0) std::memcpy(archive.volumeName.data(), folder, folderLength);
    std::memcpy(archive.volumeName.data() + folderLength, name, nameLength + 1);
    return true;
}

// Opens the named volume file, if it can be, and learns its size.
void openVolumeFile(Archive& archive, bool regularOnly) {
    // Needs nameVolume to have run first: the path is the archive's own copy of the name.
    const char* path = archive.volumeName.data();
    // Failure is not reported: hasVolume is simply not set, and openArchive still returns Ok.
    if (!(regularOnly ? platform::openRegularFileForReading(path, archive.volumeFile)
                      : platform::openForReading(path, archive.volumeFile)))
        return;
    archive.hasVolume = true;
    archive.volumeSizeKnown = platform::fileSize(archive.volumeFile, archive.volumeSize);
    // Taken from the open file rather than from its path, so later comparisons concern the file
    // being read even if the name has since moved to another.
    archive.volumeIdentity = platform::identityOf(archive.volumeFile);
}

bool formatValid(int32_t format) { return format == kFormatUnset || format == kFormat1 || format == kFormat32; }

// Every setting is automatic or one of the values it names: a value from
// elsewhere (a switch read wrongly, another enumeration) is refused, never
// taken for "automatic".
bool optionsValid(const ArchiveOptions& options) {
    const Codec c = options.unpacking;
    return formatValid(options.mapFormat) && formatValid(options.volumeFormat) &&
           (c == Codec::Unset || c == Codec::Lzs || c == Codec::Dcl);
}

}  // namespace

size_t folderLengthOf(const char* mapPath) noexcept {
    size_t length = 0;
    for (size_t at = 0; mapPath[at] != '\0'; ++at) {
#ifdef _WIN32
        // A colon ends the folder part as well: "C:a.map" gives 2, so a volume name put behind
        // "C:" stays on that drive.
        const bool separator = mapPath[at] == '/' || mapPath[at] == '\\' || mapPath[at] == ':';
#else
        const bool separator = mapPath[at] == '/';
#endif
        // Later separators overwrite earlier ones, so the last wins, and the + 1 keeps it in the
        // prefix: "maps/a.map" gives 5, "a.map" gives 0.
        if (separator) length = at + 1;
    }
    return length;
}

void ArchiveCloser::operator()(Archive* archive) const noexcept { delete archive; }

const char* defaultVolumeName(int32_t volumeFormat) noexcept {
    // Whatever is not kFormat1 gets the second name, kFormatUnset included, so callers pass a
    // format already filled in.
    return volumeFormat == kFormat1 ? "resource.000" : "reszeb.000";
}

Status openArchive(const char* mapPath, const char* volumePath, const ArchiveOptions& options,
                   ArchiveHandle& archive) noexcept {
    // The archive held before is released even when the arguments are then refused, so neither
    // path may point into it.
    archive.reset();
    if (mapPath == nullptr || !optionsValid(options)) return Status::InvalidArgument;
    // Everything is built in this local handle and handed over only at the end; an early return
    // releases what was made so far and leaves the caller's handle empty.
    ArchiveHandle opened(new (std::nothrow) Archive);
    if (!opened) return Status::NoMemory;
    if (!platform::openForReading(mapPath, opened->mapFile)) return Status::CannotOpen;
    const size_t pathLength = std::strlen(mapPath);
    if (!opened->mapPath.allocate(pathLength + 1)) return Status::NoMemory;
    std::memcpy(opened->mapPath.data(), mapPath, pathLength + 1);
    opened->mapIdentity = platform::identityOf(opened->mapFile);
    // This block is gone when the function returns, so indexMap must leave nothing in the archive
    // that points into it.
    Block<uint8_t> map;
    if (!map.allocate(kMapBytesUsed)) return Status::NoMemory;
    const size_t mapSize = platform::readFromStart(opened->mapFile, map.data(), map.size());
    if (!indexMap(map.data(), mapSize, options, *opened)) return Status::NoMemory;
    // The size of the whole file, not of the part read, so that a map larger than kMapBytesUsed
    // can still be recognised.
    opened->mapShape.sizeKnown = platform::fileSize(opened->mapFile, opened->mapShape.size);
    // Has to follow indexMap, because the default name depends on the layout's volume format. A
    // volume path that was given is used as it stands; volumeBesideMap then has no effect.
    const bool named = volumePath != nullptr
                           ? nameVolume(*opened, nullptr, 0, volumePath)
                           : nameVolume(*opened, mapPath, options.volumeBesideMap ? folderLengthOf(mapPath) : 0,
                                        defaultVolumeName(opened->layout.volumeFormat));
    if (!named) return Status::NoMemory;
    openVolumeFile(*opened, options.regularVolumeOnly);
    archive = std::move(opened);
    return Status::Ok;
}

Status openArchiveInMemory(std::span<const uint8_t> map, const uint8_t* volume, size_t volumeSize,
                           const ArchiveOptions& options, ArchiveHandle& archive) noexcept {
    archive.reset();
    // Null is accepted only with size 0. For the volume, null means there is none, while a
    // non-null pointer with size 0 is a volume that exists and is empty.
    if ((map.data() == nullptr && !map.empty()) || (volume == nullptr && volumeSize != 0) || !optionsValid(options))
        return Status::InvalidArgument;
    ArchiveHandle opened(new (std::nothrow) Archive);
    const size_t used = std::min(map.size(), kMapBytesUsed);
    // The order matters: the test of opened guards the dereferences after it. The empty name still
    // allocates its final 0, so archiveVolumeName has a string to return.
    if (!opened || !indexMap(map.data(), used, options, *opened) || !nameVolume(*opened, nullptr, 0, "") ||
        !opened->mapBytes.allocateUnset(used))
        return Status::NoMemory;
    if (used != 0) std::memcpy(opened->mapBytes.data(), map.data(), used);
    opened->mapShape.size = map.size();
    opened->mapShape.sizeKnown = true;
    if (volume != nullptr) {
        opened->hasVolume = true;
        // Only borrowed. A non-null volumeBytes is also what makes readVolume copy from memory
        // instead of reading the file.
        opened->volumeBytes = volume;
        opened->volumeSizeKnown = true;
        opened->volumeSize = volumeSize;
    }
    archive = std::move(opened);
    return Status::Ok;
}

ArchiveLayout archiveLayout(const Archive& archive) noexcept { return archive.layout; }

const char* archiveVolumeName(const Archive& archive) noexcept { return archive.volumeName.data(); }

bool archiveHasVolume(const Archive& archive) noexcept { return archive.hasVolume; }

std::span<const Directory> archiveDirectories(const Archive& archive) noexcept { return archive.directories.span(); }

std::span<const Entry> archiveEntries(const Archive& archive) noexcept { return archive.entries.span(); }

Status findEntry(const Archive& archive, uint8_t typeByte, uint16_t id, size_t& index) noexcept {
    // A linear scan from the front, so of duplicates the first in map order wins; index is left
    // untouched when nothing matches.
    for (size_t at = 0; at < archive.entries.size(); ++at) {
        if (archive.entries[at].type == typeByte && archive.entries[at].id == id) {
            index = at;
            return Status::Ok;
        }
    }
    return Status::NoSuchEntry;
}

MapShape archiveMapShape(const Archive& archive) noexcept { return archive.mapShape; }

bool archiveVolumeSize(const Archive& archive, uint64_t& size) noexcept {
    // Written even when the result is false, so the value counts only after a true return.
    size = archive.volumeSize;
    return archive.hasVolume && archive.volumeSizeKnown;
}

namespace {

bool readsIdentity(const Archive& archive, const platform::FileIdentity& identity) {
    return identity == archive.mapIdentity || identity == archive.volumeIdentity;
}

}  // namespace

bool archiveReadsFile(const Archive& archive, const char* path) noexcept {
    platform::InputFile file;
    // A path that can't be opened, such as one for a file not yet created, counts as not being
    // read.
    if (!platform::openForReading(path, file)) return false;
    const platform::FileIdentity identity = platform::identityOf(file);
    platform::closeFile(file);
    return readsIdentity(archive, identity);
}

bool archiveReadsOpenFile(const Archive& archive, intptr_t systemHandle) noexcept {
    return readsIdentity(archive, platform::identityOfHandle(systemHandle));
}

size_t readVolume(const Archive& archive, uint64_t offset, uint8_t* buffer, size_t size) {
    // Failure has no status here: callers see it as a count below the size they asked for.
    if (!archive.hasVolume || size == 0) return 0;
    if (archive.volumeBytes == nullptr) return platform::readAt(archive.volumeFile, offset, buffer, size);
    // Must come before the subtraction below, which is unsigned: offset 120 in a volume of 100
    // bytes would wrap to a huge remainder.
    if (offset >= archive.volumeSize) return 0;
    // Compared in 64 bits because size_t may be narrower; the result never exceeds size, so the
    // cast loses nothing. Asking for 13 bytes at offset 990 of 1000 gives 10.
    const size_t held = static_cast<size_t>(std::min<uint64_t>(size, archive.volumeSize - offset));
    std::memcpy(buffer, archive.volumeBytes + offset, held);
    return held;
}

}  // namespace ploxen::core
