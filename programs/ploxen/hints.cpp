#include "hints.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/console.h"
#include "platform_files.h"

namespace ploxen {
namespace {

// A map's 16-bit offsets and lengths reach no further than 128 KiB; a file
// twice that size is no map.
constexpr uint64_t kLargestMap = 256 * 1024;

std::string formatted(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// File names arrive in UTF-8; std::filesystem takes a narrow name in the
// ANSI code page on Windows, so names cross over in UTF-16 there.
std::filesystem::path pathOf(const char* name) {
#if defined(_WIN32)
    return std::filesystem::path(platform::toUtf16(name));
#else
    return std::filesystem::path(name);
#endif
}

std::string textOf(const std::filesystem::path& path) {
#if defined(_WIN32)
    return platform::toUtf8(path.c_str());
#else
    return path.string();
#endif
}

const char* entriesWord(int count) { return count == 1 ? "entry was" : "entries were"; }

// Why the file given as the map does not look like one, or nullptr.
const char* notAMap(const Archive& archive) {
    const MapShape shape = archiveMapShape(archive);
    if (shape.sizeKnown && shape.size > kLargestMap) return "it is larger than a map's offsets can reach";
    if (!shape.terminated) return "its directory table has no end marker";
    const uint32_t tableBytes = 3 * shape.descriptors;
    for (const Directory& directory : archiveDirectories(archive)) {
        if (directory.offset < tableBytes) return "a directory starts inside the directory table";
        // A length that wraps past 16 bits: the next directory starts before this one.
        if (uint32_t{directory.offset} + directory.length > 0xFFFF) return "its directories are out of order";
        if (shape.sizeKnown && directory.length != 0 && directory.offset >= shape.size)
            return "a directory starts past the end of the file";
    }
    return nullptr;
}

// The map read with the wrong entry size: every directory holds whole
// entries of the other size and not of this one; or, where the volume's
// size is known, most entries point past its end.
void mapFormatHint(const Archive& archive, std::vector<std::string>& hints) {
    const ArchiveLayout layout = archiveLayout(archive);
    const int used = layout.entryLength;
    const int other = used == 5 ? 6 : 5;
    const int32_t otherFormat = other == 6 ? kFormat32 : kFormat1;
    const char* otherSwitch = other == 6 ? "/m3" : "/m1";
    bool anyLength = false;
    bool allOther = true;
    bool allUsed = true;
    for (const Directory& directory : archiveDirectories(archive)) {
        if (directory.length == 0) continue;
        anyLength = true;
        allOther = allOther && directory.length % other == 0;
        allUsed = allUsed && directory.length % used == 0;
    }
    if (anyLength && allOther && !allUsed) {
        hints.push_back(formatted("the map's directories hold whole %d-byte entries, not %d-byte ones: it looks like "
                                  "map format %s; try %s (whose volume is %s unless /n names one)",
                                  other, used, otherFormat == kFormat1 ? "1" : "32", otherSwitch,
                                  defaultVolumeName(otherFormat)));
        return;
    }
    uint64_t volumeSize = 0;
    const auto entries = archiveEntries(archive);
    if (!archiveVolumeSize(archive, volumeSize) || entries.empty()) return;
    if (volumeSize == 0) {
        hints.push_back(formatted("the volume '%s' is empty: does /n name the right file?", archiveVolumeName(archive)));
        return;
    }
    size_t past = 0;
    for (const Entry& entry : entries) past += entry.volumeOffset >= volumeSize ? 1 : 0;
    if (past * 2 > entries.size())
        hints.push_back(formatted("%zu of the %zu entries point past the end of the volume (%llu bytes): the map may be "
                                  "of the other format (try %s), or belong to another volume",
                                  past, entries.size(), static_cast<unsigned long long>(volumeSize), otherSwitch));
}

// A switch group that looks like a path: text after where it ended that
// holds "/" or ".", or the name of an existing file.
void absolutePathHint(const RunSeen& seen, std::vector<std::string>& hints) {
    for (const CommandLineNotes::StrayText& stray : seen.notes->strayText) {
        std::error_code error;
        const bool isFile = std::filesystem::is_regular_file(pathOf(stray.argument), error);
        if (!isFile && std::strpbrk(stray.left, "/.") == nullptr) continue;
        std::string here;
        if (isFile) {
            const std::filesystem::path relative = std::filesystem::relative(pathOf(stray.argument), error);
            if (!error && !relative.empty()) here = " (here: " + textOf(relative) + ")";
        }
        hints.push_back(formatted("'%s' was read as switches, because it starts with /: give the map's path relative "
                                  "to the current folder%s",
                                  stray.argument, here.c_str()));
        return;
    }
}

void emptyVolumeNameHint(const RunSeen& seen, std::vector<std::string>& hints) {
    const CommandLineNotes& notes = *seen.notes;
    const char* volume = seen.settings->volumeName;
    if (notes.bareVolumeSwitch == 0 || volume == nullptr || *volume != '\0') return;
    std::string taken;
    if (notes.mapArgument == notes.bareVolumeSwitch + 1)
        taken = formatted("; '%s' after it was taken as the map", seen.argv[notes.mapArgument]);
    hints.push_back("/n names no volume: put the name right after it, with no space (/nresource.000)" + taken);
}

void dumpIndexHint(const RunSeen& seen, std::vector<std::string>& hints) {
    const char* text = seen.notes->dumpIndexText;
    if (text == nullptr || seen.archive == nullptr) return;
    const size_t count = archiveEntries(*seen.archive).size();
    const int32_t index = seen.settings->dumpIndex;
    const std::string range = count == 0 ? std::string("the map lists no entry")
                                         : formatted("give a number from 1 to %zu, or -1 for every entry", count);
    if (std::strpbrk(text, "0123456789") == nullptr)
        hints.push_back(formatted("'%s' is not an entry number, so nothing was saved: %s", text, range.c_str()));
    else if (index > 0 && static_cast<uint64_t>(index) > count)
        hints.push_back(formatted("entry %d is past the last entry, so nothing was saved: %s", index, range.c_str()));
}

void unsavedHints(const RunSeen& seen, std::vector<std::string>& hints) {
    const SaveCounts& saved = seen.saved;
    if (saved.noVolume != 0)
        hints.push_back(formatted("%d %s not saved: the volume '%s' could not be opened; it is looked up in the "
                                  "current folder, not beside the map (give its path with /n)",
                                  saved.noVolume, entriesWord(saved.noVolume), seen.settings->volumeName));
    if (saved.outputErrors != 0)
        hints.push_back(formatted("%d %s not saved: output error (a file could not be created or written in the "
                                  "current folder)",
                                  saved.outputErrors, entriesWord(saved.outputErrors)));
    if (saved.noMemory != 0)
        hints.push_back(formatted("%d %s not saved: not enough memory", saved.noMemory, entriesWord(saved.noMemory)));
}

}  // namespace

std::vector<std::string> hintsFor(const RunSeen& seen) {
    std::vector<std::string> hints;
    absolutePathHint(seen, hints);
    emptyVolumeNameHint(seen, hints);
    if (seen.archive != nullptr) {
        if (const char* why = notAMap(*seen.archive))
            hints.push_back(formatted("'%s' does not look like a resource map (%s): is it the volume, or another "
                                      "file? The map is the small one, often resource.map",
                                      seen.settings->mapPath, why));
        else
            mapFormatHint(*seen.archive, hints);
    }
    dumpIndexHint(seen, hints);
    unsavedHints(seen, hints);
    return hints;
}

void printHints(const RunSeen& seen) {
    for (const std::string& hint : hintsFor(seen)) console::writeText(stderr, "ploxen: hint: " + hint + "\n");
}

}  // namespace ploxen
