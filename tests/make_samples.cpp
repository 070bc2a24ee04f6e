// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Writes the two small sample archives shipped in samples/:
//   gen1/resource.map + gen1/resource.000   generation 1, stored and DCL entries
//   gen32/resource.map + gen32/reszeb.000   generation 32, stored and LZS entries
// Usage: make_samples <output directory>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/sample_data.h"

using namespace ploxen::test;

namespace {

Bytes textOf(const std::string& s) { return {s.begin(), s.end()}; }

void buildGeneration1(const std::string& dir) {
    ArchiveBuilder b;
    b.mapFormat = 1;
    b.volumeFormat = 1;
    const Bytes view = randomBytes(300, 1);
    b.addStored(0x80, 0, view);                                         // view, stored
    const Bytes script = textLikeBytes(6000, 2);
    b.addSmaller(0x82, 12, script, dclImplode(script, false, 6));       // script, DCL plain literals
    const Bytes text = textLikeBytes(2500, 3);
    b.addSmaller(0x83, 12, text, dclImplode(text, true, 4));            // text, DCL coded literals
    const Bytes hello = textOf("Hello, archive!\n");
    b.addSmaller(0x83, 99, hello, dclImplode(hello, true, 5));          // too short to pack: stored
    b.addStored(0x81, 100, repetitiveBytes(800, 4));                    // pic, stored
    const Bytes sound = repetitiveBytes(9000, 5);
    b.addSmaller(0x84, 7, sound, dclImplode(sound, false, 5));          // sound, DCL plain literals
    writeFile(dir + "/resource.map", b.map());
    writeFile(dir + "/resource.000", b.volume);
}

void buildGeneration32(const std::string& dir) {
    ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    b.addStored(0, 1, randomBytes(400, 6));                             // view, stored
    const Bytes script = textLikeBytes(7000, 7);
    b.addSmaller(2, 1, script, lzsEncode(script));                      // script, LZS
    const Bytes welcome = textOf("Welcome to the sample archive.\n");
    b.addSmaller(3, 2, welcome, lzsEncode(welcome));                    // too short to pack: stored
    const Bytes palette = repetitiveBytes(1024, 8);
    b.addSmaller(11, 999, palette, lzsEncode(palette));                 // palette, LZS
    b.addStored(15, 3, textOf("A stored message.\n"));                  // message, stored
    writeFile(dir + "/resource.map", b.map());
    writeFile(dir + "/reszeb.000", b.volume);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples <output directory>\n");
        return 2;
    }
    const std::string root = argv[1];
    std::filesystem::create_directories(root + "/gen1");
    std::filesystem::create_directories(root + "/gen32");
    buildGeneration1(root + "/gen1");
    buildGeneration32(root + "/gen32");
    return 0;
}
