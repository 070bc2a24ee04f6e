// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "listing.h"

#include <algorithm>
#include <cstdio>

#include "ploxen/ploxen.hpp"

namespace ploxen {

// Prints each directory with its entries, one line per entry, and saves the selected entries in
// the middle of their own lines. extractEntry appends its messages to the line the loop has begun,
// so the line end is printed only after it returns. Both write to the same SaveCounts: the loop
// counts the failed outcomes, extractEntry the tallies and replaced files.
SaveCounts listDirectories(const Archive& archive, const RunSettings& settings) {
    SaveCounts counts;
    const auto entries = archiveEntries(archive);
    const int32_t entryLength = archiveLayout(archive).entryLength;
    for (const Directory& directory : archiveDirectories(archive)) {
        const char* name = typeName(directory.type);
        // The count is what the length holds, whether the map holds it all or not.
        std::printf("Directory type %d (%s), offs= %x, len= %x (%d entries) :\n", directory.type,
                    name ? name : "unknown", directory.offset, directory.length, directory.length / entryLength);
        for (uint32_t k = 0; k < directory.entryCount; ++k) {
            // Entry numbers run through the whole map, not per directory: with firstEntry 10, k =
            // 2 gives index 12, listed as #13.
            const size_t index = size_t{directory.firstEntry} + k;
            const Entry& entry = entries[index];
            const int32_t entryNumber = static_cast<int32_t>(index + 1);
            std::printf("  #%5ld: id=%5u: vol= %2d, offs= %8lx", static_cast<long>(entryNumber), entry.id, 0,
                        static_cast<unsigned long>(entry.volumeOffset));
            // Numbers start at 1, so a dump index of 0 matches nothing and the run only lists.
            if (settings.dumpIndex == -1 || settings.dumpIndex == entryNumber) {
                switch (extractEntry(archive, index, settings, counts)) {
                case SaveOutcome::Saved: break;
                case SaveOutcome::NoVolume: ++counts.noVolume; break;
                case SaveOutcome::NoMemory: ++counts.noMemory; break;
                case SaveOutcome::OutputError: ++counts.outputErrors; break;
                }
            }
            std::printf("\n");
        }
        if (directory.holeBytes != 0) std::printf("Hole! len= %d bytes\n", static_cast<int>(directory.holeBytes));
        std::printf("\n");
    }
    return counts;
}

}  // namespace ploxen
