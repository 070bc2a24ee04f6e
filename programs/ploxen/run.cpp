// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "run.h"

#include <cstdio>

#include "command_line.h"
#include "hints.h"
#include "listing.h"
#include "common/console.h"
#include "run_settings.h"
#include "ploxen/ploxen.hpp"

namespace ploxen {
namespace {

// Takes one run from the banner to its exit status: the command line is parsed, the archive
// opened, the formats in use printed, then the entries listed and saved. Too few arguments end it
// at the usage text, and a map that does not open ends it after the hints. The hints read a
// RunSeen that is filled as the run advances, so each field must be set before the print call that
// needs it.
void printUsage() {
    std::printf("Usage: ploxen [/p1|3][/m1|3][/v1|3][/h][/nVolumeFile] <resource.map> [dump_index]\n");
    std::printf(
        "Where:\n  /p - select decompress mode\n  /m - select map format\n  /v - select volume format\n"
        "  /h - enable zeb type header\n  /n - specify volume name\n");
}

}  // namespace

int runPloxen(int argc, const char* const* argv) {
    std::printf("ploxen %s - resource archive lister and extractor\n", versionText());
    if (argc < 2) {
        printUsage();
        return kExitUsage;
    }
    RunSettings settings;
    CommandLineNotes notes;
    parseCommandLine(argc, argv, settings, &notes);
    RunSeen seen;
    // A pointer, not a copy: the hints see the values settings holds when they are printed,
    // including those completed from the map.
    seen.settings = &settings;
    seen.notes = &notes;
    seen.argc = argc;
    seen.argv = argv;

    ArchiveOptions options;
    options.mapFormat = settings.mapFormat;
    options.volumeFormat = settings.volumeFormat;
    options.unpacking = codecOfMode(settings.unpackingMode);
    // Copied before settings is overwritten below, so the hints can still tell a format the user
    // gave from a detected one.
    seen.given = options;
    ArchiveHandle archive;
    if (openArchive(settings.mapPath, settings.volumeName, options, archive) != Status::Ok) {
        std::printf("Can't open map file!\n");
        // Flushed before the hints go to standard error, so that they follow the listing text when
        // both streams share a terminal.
        console::flushStandardOutput();
        printHints(seen);
        return kExitNoMap;
    }
    const ArchiveLayout layout = archiveLayout(*archive);
    if (layout.mapFormatDetected) std::printf("Detected ZEB%s map format...\n", formatText(layout.mapFormat));
    settings.mapFormat = layout.mapFormat;
    settings.volumeFormat = layout.volumeFormat;
    settings.unpackingMode = modeOfCodec(layout.unpacking);
    settings.volumeName = archiveVolumeName(*archive);
    std::printf("Using ZEB%s map format, ZEB%s volume format, ZEB%s unpacking mode and%sheader\n",
                formatText(settings.mapFormat), formatText(settings.volumeFormat),
                formatText(settings.unpackingMode), settings.headerFlag == 1 ? " " : " no ");
    console::printText(stdout, "Volume name: %s\n", settings.volumeName);

    seen.archive = archive.get();
    printEarlyHints(seen);
    seen.saved = listDirectories(*archive, settings);
    console::flushStandardOutput();
    printHints(seen);
    // Entries that failed to save do not change the status; they show only in the listing and in
    // seen.saved.
    return kExitDone;
}

}  // namespace ploxen
