// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The whole run, from a map and a volume given as bytes, through the same
// entry point as the command line.
//
// Input: byte 0 picks switches (bit 0 /m1, bit 1 /m3, bit 2 /v1, bit 3 /v3,
// bit 4 /p1, bit 5 /p3, bit 6 /h, bit 7 save one entry instead of all), byte 1
// the entry number for bit 7, bytes 2-3 the map's length (little-endian),
// then the map, then the volume.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "programs/ploxen/run.h"

namespace {

void writeFile(const char* name, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

std::vector<uint8_t> readFile(const char* name) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) std::abort();
    uint8_t buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

// Removes every file of the working directory, so that each input starts in
// an empty folder and anything written ends up here.
void emptyWorkingDirectory() {
    DIR* dir = opendir(".");
    if (dir == nullptr) std::abort();
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") unlink(name.c_str());
    }
    closedir(dir);
}

// Saved files hold only what the volume's bytes produce: no entry may occupy
// more disk than a type header and its decoder's largest expansion of the
// whole volume (a DCL copy of 518 bytes from 22 bits), whatever its header
// claims. Larger claims are holes.
void checkSavedFilesCost(size_t volumeSize) {
    const uint64_t bound = (26 + 256 * (uint64_t{volumeSize} + 1) + 4095) / 4096 * 4096 + 4096;
    DIR* dir = opendir(".");
    if (dir == nullptr) std::abort();
    while (const dirent* item = readdir(dir)) {
        struct stat status;
        if (item->d_name[0] == '.' || stat(item->d_name, &status) != 0) continue;
        if (static_cast<uint64_t>(status.st_blocks) * 512 > bound) std::abort();
    }
    closedir(dir);
}

char workingFolder[64];

// Leaves nothing behind when the fuzzer exits.
void removeWorkingFolder() {
    emptyWorkingDirectory();
    rmdir(workingFolder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder in memory where there is one: a run may create and remove
    // thousands of files.
    char inMemory[] = "/dev/shm/ploxen-fuzz-XXXXXX";
    char onDisk[] = "/tmp/ploxen-fuzz-XXXXXX";
    const char* folder = mkdtemp(inMemory);
    if (folder == nullptr) folder = mkdtemp(onDisk);
    if (folder == nullptr || chdir(folder) != 0) std::abort();
    std::snprintf(workingFolder, sizeof workingFolder, "%s", folder);
    std::atexit(removeWorkingFolder);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8_t flags = data[0];
    const size_t mapSize = std::min<size_t>(size - 4, static_cast<size_t>(data[2] | (data[3] << 8)));
    emptyWorkingDirectory();
    writeFile("archive.map", data + 4, mapSize);
    writeFile("archive.vol", data + 4 + mapSize, size - 4 - mapSize);

    std::vector<std::string> args = {"ploxen"};
    const char* switches[] = {"/m1", "/m3", "/v1", "/v3", "/p1", "/p3", "/h"};
    for (int bit = 0; bit < 7; ++bit)
        if (flags & (1 << bit)) args.push_back(switches[bit]);
    args.push_back("/narchive.vol");
    args.push_back("archive.map");
    args.push_back((flags & 0x80) ? std::to_string(data[1]) : "-1");

    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    if (ploxen::runPloxen(static_cast<int>(argv.size()), argv.data()) != 0) std::abort();
    // The archive being read is never replaced by a saved entry.
    if (readFile("archive.map") != std::vector<uint8_t>(data + 4, data + 4 + mapSize)) std::abort();
    if (readFile("archive.vol") != std::vector<uint8_t>(data + 4 + mapSize, data + size)) std::abort();
    checkSavedFilesCost(size - 4 - mapSize);
    return 0;
}
