// Opening an archive from files or from memory, and what an open archive
// tells about itself.
#include <algorithm>
#include <cstring>
#include <new>

#include "archive/archive_state.h"

namespace ploxen {
namespace {

// Opens the volume file, if it can be, and learns its size.
void openVolumeFile(const char* path, Archive& archive) {
    archive.volumeName = path;
    if (!platform::openForReading(path, archive.volumeFile)) return;
    archive.hasVolume = true;
    archive.volumeSizeKnown = platform::fileSize(archive.volumeFile, archive.volumeSize);
    archive.volumeIdentity = platform::identityOf(archive.volumeFile);
}

}  // namespace

void ArchiveCloser::operator()(Archive* archive) const noexcept { delete archive; }

const char* defaultVolumeName(int32_t volumeFormat) noexcept {
    return volumeFormat == kFormat1 ? "resource.000" : "reszeb.000";
}

Status openArchive(const char* mapPath, const char* volumePath, const ArchiveOptions& options,
                   ArchiveHandle& archive) noexcept {
    archive.reset();
    try {
        ArchiveHandle opened(new Archive);
        if (!platform::openForReading(mapPath, opened->mapFile)) return Status::CannotOpen;
        opened->mapIdentity = platform::identityOf(opened->mapFile);
        std::vector<uint8_t> map(kMapBytesUsed);
        map.resize(platform::readFromStart(opened->mapFile, map.data(), map.size()));
        indexMap(map.data(), map.size(), options, *opened);
        opened->mapShape.sizeKnown = platform::fileSize(opened->mapFile, opened->mapShape.size);
        openVolumeFile(volumePath != nullptr ? volumePath : defaultVolumeName(opened->layout.volumeFormat), *opened);
        archive = std::move(opened);
        return Status::Ok;
    } catch (const std::bad_alloc&) {
        return Status::NoMemory;
    }
}

Status openArchiveInMemory(std::span<const uint8_t> map, const uint8_t* volume, size_t volumeSize,
                           const ArchiveOptions& options, ArchiveHandle& archive) noexcept {
    archive.reset();
    if ((map.data() == nullptr && !map.empty()) || (volume == nullptr && volumeSize != 0))
        return Status::InvalidArgument;
    try {
        ArchiveHandle opened(new Archive);
        indexMap(map.data(), std::min(map.size(), kMapBytesUsed), options, *opened);
        opened->mapShape.size = map.size();
        opened->mapShape.sizeKnown = true;
        if (volume != nullptr) {
            opened->hasVolume = true;
            opened->volumeBytes = volume;
            opened->volumeSizeKnown = true;
            opened->volumeSize = volumeSize;
        }
        archive = std::move(opened);
        return Status::Ok;
    } catch (const std::bad_alloc&) {
        return Status::NoMemory;
    }
}

ArchiveLayout archiveLayout(const Archive& archive) noexcept { return archive.layout; }

const char* archiveVolumeName(const Archive& archive) noexcept { return archive.volumeName.c_str(); }

bool archiveHasVolume(const Archive& archive) noexcept { return archive.hasVolume; }

std::span<const Directory> archiveDirectories(const Archive& archive) noexcept { return archive.directories; }

std::span<const Entry> archiveEntries(const Archive& archive) noexcept { return archive.entries; }

MapShape archiveMapShape(const Archive& archive) noexcept { return archive.mapShape; }

bool archiveVolumeSize(const Archive& archive, uint64_t& size) noexcept {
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
    if (!platform::openForReading(path, file)) return false;
    const platform::FileIdentity identity = platform::identityOf(file);
    platform::closeFile(file);
    return readsIdentity(archive, identity);
}

bool archiveReadsOpenFile(const Archive& archive, intptr_t systemHandle) noexcept {
    return readsIdentity(archive, platform::identityOfHandle(systemHandle));
}

size_t readVolume(const Archive& archive, uint64_t offset, uint8_t* buffer, size_t size) {
    if (!archive.hasVolume || size == 0) return 0;
    if (archive.volumeBytes == nullptr) return platform::readAt(archive.volumeFile, offset, buffer, size);
    if (offset >= archive.volumeSize) return 0;
    const size_t held = static_cast<size_t>(std::min<uint64_t>(size, archive.volumeSize - offset));
    std::memcpy(buffer, archive.volumeBytes + offset, held);
    return held;
}

}  // namespace ploxen
