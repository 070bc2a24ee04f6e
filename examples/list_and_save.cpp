// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Lists an archive with libploxen's C++ interface and saves one entry.
// Usage: list_and_save_cpp <map> <volume> [entry number, from 1]
// Build: see CMakeLists.txt beside it (find_package(ploxen)).
#include <cstdio>
#include <fstream>
#include <string>

#include <ploxen/ploxen.hpp>

// Returns 2 for missing arguments and 1 for a version mismatch, an archive that does not open, an
// entry number out of range or an entry that yields no buffer. A read that ends with a warning
// still returns 0.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <map> <volume> [entry number]\n", argv[0]);
        return 2;
    }
    if (!ploxen::versionCheck()) {
        std::fprintf(stderr, "%s: built for libploxen %s, found %s\n", argv[0], PLOXEN_VERSION_TEXT,
                     ploxen::versionText());
        return 1;
    }
    ploxen::ArchiveHandle archive;
    if (ploxen::openArchive(argv[1], argv[2], {}, archive) != ploxen::Status::Ok) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    const auto entries = ploxen::archiveEntries(*archive);
    for (const ploxen::Directory& directory : ploxen::archiveDirectories(*archive)) {
        const char* name = ploxen::typeName(directory.type);
        std::printf("type %d (%s): %u entries\n", directory.type, name ? name : "unknown", directory.entryCount);
        // A directory is a range in the one array of entries: firstEntry 3 with entryCount 2
        // visits indexes 3 and 4, printed as #4 and #5, the numbers the third argument takes.
        for (uint32_t e = directory.firstEntry; e < directory.firstEntry + directory.entryCount; ++e)
            std::printf("  #%u id %u at %lx\n", e + 1, entries[e].id, static_cast<unsigned long>(entries[e].volumeOffset));
    }
    if (argc > 3) {
        // Argument 1 becomes index 0. Argument 0 wraps round to a huge unsigned value, so the
        // bound check below rejects it too.
        const size_t index = std::stoul(argv[3]) - 1;
        if (index >= entries.size()) {
            std::fprintf(stderr, "%s: no entry %s\n", argv[0], argv[3]);
            return 1;
        }
        ploxen::Buffer bytes;
        const ploxen::EntryRead read = ploxen::readEntryAllocated(*archive, index, bytes);
        // The buffer decides, not the status: with a buffer, a failed status only prints a warning
        // and the bytes are saved.
        if (bytes == nullptr) {
            std::fprintf(stderr, "%s: %s\n", argv[0], ploxen::statusText(read.status));
            return 1;
        }
        if (read.status != ploxen::Status::Ok)
            std::fprintf(stderr, "%s: warning: %s\n", argv[0], ploxen::statusText(read.status));
        char fileName[ploxen::kOutputFileNameSize];
        ploxen::outputFileName(entries[index].id, entries[index].type, fileName, sizeof fileName);
        // Bytes nothing produced are saved as zeros.
        std::string data(reinterpret_cast<const char*>(bytes.get()), read.produced);
        // With 60 bytes produced of 100, the string starts with those 60 and gains 40 zeros here.
        data.resize(read.header.unpackedSize, '\0');
        std::ofstream(fileName, std::ios::binary) << data;
        std::printf("saved %s (%u bytes)\n", fileName, read.header.unpackedSize);
    }
    return 0;
}
