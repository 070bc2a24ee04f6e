// Opening an archive from files or from memory, and what an open archive
// tells about itself.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "archive/archive_state.h"

namespace ploxen::core {
namespace {

// Opens the volume file, if it can be, and learns its size.
void openVolumeFile(const char* path, Archive& archive) {
    archive.volumeName = path;
    if (!platform::openForReading(path, archive.volumeFile)) return;
    archive.hasVolume = true;
    archive.volumeSizeKnown = platform::fileSize(archive.volumeFile, archive.volumeSize);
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

// The default volume name in the map's folder: everything of the map's path
// up to its last separator ("/", and on Windows also "\\" and a drive's ":").
std::string besideMap(const char* mapPath, const char* name) {
    const std::string map(mapPath);
#ifdef _WIN32
    const size_t cut = map.find_last_of("/\\:");
#else
    const size_t cut = map.find_last_of('/');
#endif
    return cut == std::string::npos ? std::string(name) : map.substr(0, cut + 1) + name;
}

}  // namespace

void ArchiveCloser::operator()(Archive* archive) const noexcept { delete archive; }

const char* defaultVolumeName(int32_t volumeFormat) noexcept {
    return volumeFormat == kFormat1 ? "resource.000" : "reszeb.000";
}

Status openArchive(const char* mapPath, const char* volumePath, const ArchiveOptions& options,
                   ArchiveHandle& archive) noexcept {
    archive.reset();
    if (mapPath == nullptr || !optionsValid(options)) return Status::InvalidArgument;
    try {
        ArchiveHandle opened(new Archive);
        if (!platform::openForReading(mapPath, opened->mapFile)) return Status::CannotOpen;
        opened->mapIdentity = platform::identityOf(opened->mapFile);
        std::vector<uint8_t> map(kMapBytesUsed);
        map.resize(platform::readFromStart(opened->mapFile, map.data(), map.size()));
        indexMap(map.data(), map.size(), options, *opened);
        opened->mapShape.sizeKnown = platform::fileSize(opened->mapFile, opened->mapShape.size);
        if (volumePath != nullptr) {
            openVolumeFile(volumePath, *opened);
        } else {
            const char* name = defaultVolumeName(opened->layout.volumeFormat);
            openVolumeFile(options.volumeBesideMap ? besideMap(mapPath, name).c_str() : name, *opened);
        }
        archive = std::move(opened);
        return Status::Ok;
    } catch (const std::bad_alloc&) {
        return Status::NoMemory;
    }
}

Status openArchiveInMemory(std::span<const uint8_t> map, const uint8_t* volume, size_t volumeSize,
                           const ArchiveOptions& options, ArchiveHandle& archive) noexcept {
    archive.reset();
    if ((map.data() == nullptr && !map.empty()) || (volume == nullptr && volumeSize != 0) || !optionsValid(options))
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

Status findEntry(const Archive& archive, uint8_t typeByte, uint16_t id, size_t& index) noexcept {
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

}  // namespace ploxen::core
