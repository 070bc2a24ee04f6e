/*
 * Carries one run from the argument vector to an exit status. The parsed settings name the map;
 * once its directory table is read, the defaults are resolved, and the resulting formats and
 * volume name are printed before the listing walks both files. Its messages go to standard output,
 * failures included.
 */
#include "cli/run.h"

#include <cstdio>

#include "archive/map.h"
#include "archive/platform_files.h"
#include "archive/run_settings.h"
#include "cli/command_line.h"

#ifndef PLOXEN_VERSION
#define PLOXEN_VERSION "0.0.0"
#endif

namespace ploxen {
namespace {

void printUsage() {
    std::printf("Usage: ploxen [/p1|3][/m1|3][/v1|3][/h][/nVolumeFile] <resource.map> [dump_index]\n");
    std::printf(
        "Where:\n  /p - select decompress mode\n  /m - select map format\n  /v - select volume format\n"
        "  /h - enable zeb type header\n  /n - specify volume name\n");
}

}  // namespace

int runPloxen(int argc, const char* const* argv) {
    std::printf("ploxen %s - resource archive lister and extractor\n", PLOXEN_VERSION);
    if (argc < 2) {
        printUsage();
        return kExitUsage;
    }
    RunSettings settings;
    parseCommandLine(argc, argv, settings);

    FILE* map = platform::openForReading(settings.mapPath);
    if (map == nullptr) {
        std::printf("Can't open map file!\n");
        return kExitNoMap;
    }
    DirectoryTable table;
    readDirectoryTable(map, settings, table);
    const int entryLength = resolveDefaults(settings);
    std::printf("Using ZEB%s map format, ZEB%s volume format, ZEB%s unpacking mode and%sheader\n",
                formatText(settings.mapFormat), formatText(settings.volumeFormat),
                formatText(settings.unpackingMode), settings.headerFlag == 1 ? " " : " no ");
    std::printf("Volume name: %s\n", settings.volumeName);

    // A volume that does not open does not end the run: the null pointer is passed on to the
    // listing and the status is still kExitDone. Only the close needs a guard, because fclose must
    // not be given null.
    FILE* volume = platform::openForReading(settings.volumeName);
    listDirectories(map, volume, table, settings, entryLength);
    std::fclose(map);
    if (volume != nullptr) std::fclose(volume);
    std::fflush(stdout);
    return kExitDone;
}

}  // namespace ploxen
