// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// ploxen-stream as a user runs it: files and pipes, prefixes, existing
// outputs, damaged streams and what it says about them.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#endif

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/loop_device.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_data.h"

namespace ploxen {
namespace {

using test::Bytes;

// Copies by iterator range, so the length comes from the string itself and NUL bytes inside it
// survive; that is what lets raw program output be compared byte for byte with test data.
Bytes textOf(const std::string& s) { return {s.begin(), s.end()}; }

// Takes `a` by value and grows that copy, so the caller's prefix or packed stream stays as it was
// and can be used again in the expectations.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One scratch directory per test, shared by the program and the helpers: run() makes it the
// working directory, and put(), get() and has() resolve their names inside it. A bare name such as
// "out" therefore means the same file on the command line and in an expectation.
struct Workspace {
    test::ScratchDirectory dir;

    // Overwrites any workingDirectory in the options it is given. Tests that start /bin/sh bypass
    // this method and must set the directory themselves.
    test::ProgramResult run(const std::vector<std::string>& args, test::ProgramOptions options = {}) {
        options.workingDirectory = dir.path;
        return test::runExecutable(PLOXEN_STREAM_EXE, args, options);
    }
    void put(const std::string& name, const Bytes& bytes) { test::writeFile(dir.file(name), bytes); }
    Bytes get(const std::string& name) const { return test::readFile(dir.file(name)); }
    bool has(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }
};

// The length matters to several tests: the -v message is matched against a literal 200000, the
// file size limit of 65536 bytes must be exceeded, and the output must outgrow a pipe's buffer for
// the early-closed pipe to be noticed. It is const because the tests share it.
const Bytes kData = test::textLikeBytes(200000, 21);

// Covers both decoders through named files and through standard input, with options placed before
// and after the input name and in short and long form.
TEST(StreamProgram, FilesInAndOut) {
    Workspace w;
    w.put("in.dcl", test::dclImplode(kData, true, 6));
    w.put("in.lzs", test::lzsEncode(kData));
    auto r = w.run({"explode", "-o", "out1", "in.dcl"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(w.get("out1"), kData);
    r = w.run({"lzs-unpack", "in.lzs", "--output=out2", "-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.get("out2"), kData);
    // regex_match has to cover the whole error text, so an extra warning fails the test too. The
    // ratio must begin with 0 because the packed input is smaller than what it decodes to.
    EXPECT_TRUE(std::regex_match(r.errors, std::regex("ploxen-stream: in\\.lzs: [0-9]+ bytes in, 200000 bytes out, "
                                                      "ratio 0\\.[0-9]{3}, [0-9.]+ MB/s\n")))
        << r.errors;
    // Standard input to standard output.
    test::ProgramOptions options;
    // With no input name the program reads standard input; the "-" in the lzs-unpack run below
    // asks for the same thing explicitly.
    options.standardInput = w.dir.file("in.dcl");
    r = w.run({"explode"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(textOf(r.rawOutput), kData);
    options.standardInput = w.dir.file("in.lzs");
    r = w.run({"lzs-unpack", "-"}, options);
    EXPECT_EQ(textOf(r.rawOutput), kData);
}

// Puts 1000 foreign bytes before a stream and checks that --offset finds the stream, that the
// prefix is copied through by default, and that --drop-prefix leaves only the decoded data.
TEST(StreamProgram, PrefixKeptOrDropped) {
    Workspace w;
    const Bytes prefix = test::randomBytes(1000, 3);
    w.put("game.dat", concat(prefix, test::dclImplode(kData, false, 5)));
    EXPECT_EQ(w.run({"explode", "--offset", "1000", "game.dat", "-o", "kept"}).status, 0);
    EXPECT_EQ(w.get("kept"), concat(prefix, kData));
    // 0x3e8 is 1000, so this is the same offset as above in hexadecimal and in the form with an
    // equals sign.
    EXPECT_EQ(w.run({"explode", "--offset=0x3e8", "--drop-prefix", "game.dat", "-o", "dropped"}).status, 0);
    EXPECT_EQ(w.get("dropped"), kData);
    // Positions in messages count from the start of the input.
    auto r = w.run({"explode", "--offset", "999", "game.dat", "-o", "wrong"});
    // At offset 999 the two header bytes are the last prefix byte and the stream's real first
    // byte. That second byte is a literal mode, 0 or 1, which is no dictionary size, so the header
    // is rejected whatever the prefix byte is.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("not a DCL stream: its header at byte 999 is "), std::string::npos) << r.errors;
    // A stream refused at its header must leave no output file behind, not even an empty one.
    EXPECT_FALSE(w.has("wrong"));
    // The offset lies far beyond the end of game.dat, so the input runs out while the prefix is
    // still being skipped.
    r = w.run({"explode", "--offset", "5000000", "game.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("before the stream's start (--offset 5000000)"), std::string::npos) << r.errors;
}

TEST(StreamProgram, ExistingOutputNeedsForce) {
    Workspace w;
    w.put("in.lzs", test::lzsEncode(kData));
    w.put("out", textOf("precious"));
    auto r = w.run({"lzs-unpack", "in.lzs", "-o", "out"});
    // Throughout these tests status 2 stands for usage errors and files that can't be opened,
    // written or accepted, while status 1 is kept for faults in the stream's own content.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "ploxen-stream: out: already exists; -f replaces it\n");
    // Checks the contents and not just the message: a run that emptied the file before refusing
    // would print the same error.
    EXPECT_EQ(w.get("out"), textOf("precious"));
    EXPECT_EQ(w.run({"lzs-unpack", "-f", "in.lzs", "-o", "out"}).status, 0);
    EXPECT_EQ(w.get("out"), kData);
    // Never the input itself, even with -f.
    const Bytes input = w.get("in.lzs");
    r = w.run({"lzs-unpack", "-f", "in.lzs", "-o", "in.lzs"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(w.get("in.lzs"), input);
}

TEST(StreamProgram, DamagedAndForeignStreams) {
    Workspace w;
    const Bytes packed = test::dclImplode(kData, true, 4);
    // The cut removes the end marker, so the decoder can only learn of the damage by running out
    // of input, after it has already produced output.
    w.put("cut.dcl", Bytes(packed.begin(), packed.begin() + 5000));
    auto r = w.run({"explode", "cut.dcl", "-o", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors,
              "ploxen-stream: cut.dcl: damaged stream: the input ends after 5000 bytes, before the stream's end marker\n");
    EXPECT_FALSE(w.has("out"));  // the file it created is removed
    // Standard output keeps what was decoded before the fault.
    test::ProgramOptions options;
    options.standardInput = w.dir.file("cut.dcl");
    r = w.run({"explode"}, options);
    EXPECT_EQ(r.status, 1);
    // More bytes out than the 5000 that went in shows that real decoded data was delivered before
    // the error. The next check then requires it to be an exact prefix of the original.
    EXPECT_GT(r.rawOutput.size(), 5000u);
    EXPECT_EQ(textOf(r.rawOutput), Bytes(kData.begin(), kData.begin() + static_cast<long>(r.rawOutput.size())));

    w.put("text.txt", textOf("Hello, this is no stream at all.\n"));
    r = w.run({"explode", "text.txt"});
    EXPECT_EQ(r.status, 1);
    // "He" is 0x48 0x65, the two bytes the message quotes. Neither is a legal value for its place
    // in the header.
    EXPECT_EQ(r.errors, "ploxen-stream: text.txt: not a DCL stream: its header at byte 0 is 48 65 (literal mode 0 or "
                        "1, dictionary size 4, 5 or 6)\n");
    EXPECT_EQ(r.output, "");
    w.put("empty", {});
    // Empty input counts as a damaged stream for both decoders, not as a valid stream of zero
    // bytes.
    EXPECT_EQ(w.run({"explode", "empty"}).status, 1);
    EXPECT_EQ(w.run({"lzs-unpack", "empty"}).status, 1);

    // A copy before the start of the data.
    test::LzsWriter writer;
    // After this literal only one byte has been decoded, so the copy that follows reaches back
    // further than there is data. The end marker is still written, which leaves the copy as the
    // only fault.
    writer.literal('a');
    writer.copy(9, 4);
    writer.end();
    w.put("under.lzs", writer.bits.bytes);
    r = w.run({"lzs-unpack", "under.lzs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("reaches back before the start of the data"), std::string::npos) << r.errors;
}

// Trailing bytes are reported but are no error: the status stays 0 and the output is complete. The
// position in the message counts from 0, so the first ignored byte is at packed.size().
TEST(StreamProgram, BytesAfterTheEndMarker) {
    Workspace w;
    const Bytes packed = test::lzsEncode(kData);
    w.put("tail.lzs", concat(packed, test::randomBytes(77, 4)));
    const auto r = w.run({"lzs-unpack", "tail.lzs", "-o", "out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "ploxen-stream: tail.lzs: 77 bytes after the end of the stream (from byte " +
                            std::to_string(packed.size()) + ") ignored\n");
    EXPECT_EQ(w.get("out"), kData);
}

TEST(StreamProgram, UsageHelpAndVersion) {
    Workspace w;
    // A command line with its expected exit status and the beginning of its error text.
    struct Case {
        std::vector<std::string> args;
        int status;
        // Compared as a prefix only, so a case may stop where the wording depends on the system,
        // as the one for missing.dcl does after the file name.
        std::string firstError;
    };
    const Case cases[] = {
        {{}, 2, "ploxen-stream: no command given (explode, lzs-unpack, implode or lzs-pack)"},
        {{"inflate"}, 2, "ploxen-stream: unknown command 'inflate' (explode, lzs-unpack, implode or lzs-pack)"},
        {{"explode", "-9"}, 2, "ploxen-stream: -1 to -9, --ascii and --dict are for packing"},
        {{"lzs-pack", "--dict", "2048"}, 2, "ploxen-stream: --ascii and --dict are for implode"},
        {{"implode", "--dict", "3000"}, 2, "ploxen-stream: --dict takes 1024, 2048 or 4096"},
        {{"explode", "-x"}, 2, "ploxen-stream: unknown option '-x'"},
        {{"explode", "--offset", "12q"}, 2, "ploxen-stream: --offset needs a byte count (decimal, or hexadecimal after 0x)"},
        {{"explode", "-o"}, 2, "ploxen-stream: -o needs a file name"},
        {{"explode", "a", "b"}, 2, "ploxen-stream: more than one input: 'a' and 'b'"},
        {{"explode", "--drop-prefix"}, 2, "ploxen-stream: --drop-prefix goes with --offset"},
        {{"explode", "missing.dcl"}, 2, "ploxen-stream: missing.dcl: "},
    };
    for (const Case& c : cases) {
        const auto r = w.run(c.args);
        EXPECT_EQ(r.status, c.status);
        // rfind with start position 0 can match only at the beginning of the text, which makes it
        // a starts-with test.
        EXPECT_EQ(r.errors.rfind(c.firstError, 0), 0u) << r.errors;
        // Usage errors must leave standard output empty, since a pipeline might be reading it as
        // data.
        EXPECT_EQ(r.output, "");
    }
    auto r = w.run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("Usage: ploxen-stream COMMAND [options] [INPUT]\n", 0), 0u);
    r = w.run({"-V"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.output, std::regex("ploxen-stream [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                                      "Copyright 2026 The ploxen authors\\. Released under the MIT "
                                                      "licence\\.\n")))
        << r.output;
}

// Round trips through the program's own packers and unpackers, where the other tests feed it
// streams from the test encoders.
TEST(StreamProgram, PacksWhatItUnpacks) {
    Workspace w;
    // Exactly 12 bytes long; the --offset 12 runs below depend on that.
    const Bytes prefix = textOf("PLAIN HEADER");
    w.put("data", concat(prefix, kData));
    // Every option of implode, and lzs-pack, each read back by the unpacker.
    const std::vector<std::vector<std::string>> runs = {
        {"implode", "data", "-o", "d1", "-1"},
        {"implode", "data", "-o", "d2", "--ascii", "--dict", "1024", "-9"},
        {"implode", "data", "-o", "d3", "--dict=2048"},
        {"lzs-pack", "data", "-o", "d4", "-3"},
    };
    // The loop relies on the layout of each run: args[0] is the command, which selects the
    // matching unpacker, and args[3] is the output name. A new run must keep its output name in
    // that place.
    for (const auto& args : runs) {
        SCOPED_TRACE(args[3]);
        ASSERT_EQ(w.run(args).status, 0);
        const std::string back = args[3] + ".out";
        ASSERT_EQ(w.run({args[0] == "implode" ? "explode" : "lzs-unpack", args[3], "-o", back}).status, 0);
        EXPECT_EQ(w.get(back), concat(prefix, kData));
    }
    // The plain prefix stays unpacked: kept in front, or dropped.
    ASSERT_EQ(w.run({"implode", "data", "--offset", "12", "-o", "p1"}).status, 0);
    const Bytes kept = w.get("p1");
    // The prefix must appear unpacked at the front of the packed file, which is why the explode
    // run below needs the same --offset 12.
    EXPECT_EQ(Bytes(kept.begin(), kept.begin() + 12), prefix);
    ASSERT_EQ(w.run({"explode", "p1", "--offset", "12", "-o", "p1.out"}).status, 0);
    EXPECT_EQ(w.get("p1.out"), concat(prefix, kData));
    ASSERT_EQ(w.run({"lzs-pack", "data", "--offset", "12", "--drop-prefix", "-o", "p2"}).status, 0);
    // No --offset here: the prefix was dropped while packing, so the stream starts at byte 0.
    ASSERT_EQ(w.run({"lzs-unpack", "p2", "-o", "p2.out"}).status, 0);
    EXPECT_EQ(w.get("p2.out"), kData);
    // The same bytes from a pipe as from a file.
    test::ProgramOptions options;
    options.standardInput = w.dir.file("data");
    // Must use the same level as the run that wrote d1, because the two packed results are
    // compared byte for byte.
    const auto r = w.run({"implode", "-1"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(textOf(r.rawOutput), w.get("d1"));
}

// A DBF file: a header of `headerLength` bytes giving the record count and
// length, then the records, and the optional end-of-file byte.
Bytes dbfFile(uint32_t records, uint16_t recordLength, uint16_t headerLength, bool endByte) {
    // The zero fill covers the header bytes not set below. headerLength must be at least 12 for
    // the fixed fields to fit, and one more so that the closing byte doesn't fall on them.
    Bytes file(headerLength, 0);
    file[0] = 0x03;
    // Numbers in the header are little-endian: 300 records is 0x12C, stored as 2C 01 00 00 in
    // bytes 4 to 7. The header length follows in bytes 8 and 9, the record length in bytes 10 and
    // 11.
    for (int k = 0; k < 4; ++k) file[4 + k] = static_cast<uint8_t>(records >> (8 * k));
    file[8] = static_cast<uint8_t>(headerLength);
    file[9] = static_cast<uint8_t>(headerLength >> 8);
    file[10] = static_cast<uint8_t>(recordLength);
    file[11] = static_cast<uint8_t>(recordLength >> 8);
    // The last header byte is 0x0D, which ends the list of field descriptors in a DBF header.
    file[headerLength - 1] = 0x0D;
    // Widening the record count first makes the product a size_t, so it isn't computed in 32 bits.
    const Bytes body = test::textLikeBytes(size_t{records} * recordLength, 31);
    file.insert(file.end(), body.begin(), body.end());
    if (endByte) file.push_back(0x1A);
    return file;
}

// The same file as a DBC: the header, 4 checksum bytes, the rest imploded.
Bytes dbcOf(const Bytes& dbf, uint16_t headerLength) {
    // The header is copied unpacked. The four bytes after it are the same for every file, so the
    // successful runs below hold only as long as the program doesn't reject a file over them.
    Bytes dbc(dbf.begin(), dbf.begin() + headerLength);
    dbc.insert(dbc.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    // Everything after the header is imploded, the end-of-file byte included when there is one.
    return concat(dbc, test::dclImplode(Bytes(dbf.begin() + headerLength, dbf.end()), false, 6));
}

// Converts DBC files back and expects the exact DBF, then damages one header property at a time
// and checks the message for each.
TEST(StreamProgram, DbcFilesBecomePlainDbf) {
    Workspace w;
    for (const bool endByte : {false, true}) {
        // 300 records of 40 bytes decode to 12000 bytes, or 12001 with the end-of-file byte; the
        // program's check against the header must accept both.
        const Bytes dbf = dbfFile(300, 40, 97, endByte);
        w.put("data.dbc", dbcOf(dbf, 97));
        // -f is needed because the second pass of the loop writes over the data.dbf left by the
        // first.
        const auto r = w.run({"explode", "--dbc", "data.dbc", "-f", "-o", "data.dbf"});
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(w.get("data.dbf"), dbf);
    }
    // Damaged files: status 1, and the output file is removed.
    Bytes wrongCount = dbcOf(dbfFile(300, 40, 97, false), 97);
    wrongCount[4] = 0x2D;  // 300 records (0x12C) become 301
    const Bytes good = dbcOf(dbfFile(10, 8, 65, false), 65);
    Bytes shortHeader = good;
    // Byte 8 is the low half of the header length and byte 9 is already 0, so the length becomes
    // 31, one below the smallest allowed.
    shortHeader[8] = 31;
    Bytes longHeader = good;
    // FF 7F read as little-endian is 0x7FFF, or 32767, far more than the whole file holds.
    longHeader[8] = 0xFF;
    longHeader[9] = 0x7F;
    // The name serves both as the input's file name and in the expected message, so the two must
    // be kept in step.
    const struct {
        const char* name;
        Bytes file;
        std::string error;
    } damaged[] = {
        {"count", wrongCount,
         "ploxen-stream: count: damaged DBC file: its records decode to 12000 bytes, where its header's 301 "
         "records of 40 bytes make 12040\n"},
        {"short", shortHeader,
         "ploxen-stream: short: damaged DBC file: its header length is 31 bytes, less than the 32 of any DBF "
         "header\n"},
        {"long", longHeader,
         "ploxen-stream: long: damaged DBC file: the input ends after " + std::to_string(good.size()) +
             " bytes, before the records its 32767-byte header announces\n"},
        {"tiny", Bytes(good.begin(), good.begin() + 11),
         "ploxen-stream: tiny: damaged DBC file: the input ends after 11 bytes, inside its DBF header\n"},
    };
    for (const auto& c : damaged) {
        w.put(c.name, c.file);
        const auto r = w.run({"explode", "--dbc", c.name, "-o", "out.dbf"});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.errors, c.error);
        EXPECT_FALSE(w.has("out.dbf"));
    }
    // 101 is where the stream really starts, 97 header bytes plus 4, yet combining --dbc with
    // --offset is still refused as a usage error. The next line does the same for --dbc with
    // lzs-unpack.
    EXPECT_EQ(w.run({"explode", "--dbc", "--offset", "101", "data.dbc"}).status, 2);
    EXPECT_EQ(w.run({"lzs-unpack", "--dbc", "data.dbc"}).status, 2);
}

// -v counts every byte in and out, and its ratio is of those same counts.
TEST(StreamProgram, VerboseRatioIsOfTheCountedBytes) {
    Workspace w;
    // The 5000 leading bytes pass through unpacked in both runs, so a ratio that left them out of
    // one count would differ clearly from the one computed here.
    w.put("data", concat(test::randomBytes(5000, 7), kData));
    for (const auto& args : {std::vector<std::string>{"implode", "data", "--offset", "5000", "-o", "p"},
                             std::vector<std::string>{"explode", "p", "--offset", "5000", "-o", "u"}}) {
        std::vector<std::string> verbose = args;
        verbose.push_back("-v");
        const auto r = w.run(verbose);
        // The second run reads the file p that the first one wrote, so a failure has to stop the
        // test here.
        ASSERT_EQ(r.status, 0) << r.errors;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.errors, m, std::regex("([0-9]+) bytes in, ([0-9]+) bytes out, ratio ([0-9.]+)")))
            << r.errors;
        const double in = std::stod(m[1]), out = std::stod(m[2]), ratio = std::stod(m[3]);
        // The ratio is packed size over unpacked size in both directions, hence the swapped
        // division. The tolerance is half of the third decimal: 0.4236 printed as 0.424 is off by
        // 0.0004.
        EXPECT_NEAR(ratio, args[0] == "implode" ? out / in : in / out, 0.0005) << r.errors;
    }
}

#if !defined(_WIN32)
// Packed data is not written to a terminal unless -f asks; decoded data is.
TEST(StreamProgram, PackedDataIsNotWrittenToATerminal) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
    Workspace w;
    w.put("small", textOf("a few bytes of text"));
    w.put("small.lzs", test::lzsEncode(textOf("a few bytes of text")));
    test::ProgramOptions terminal;
    // The program gets the terminal side of the pair as its standard output while the test holds
    // the master side open. Nothing reads the master, so the data written in these runs must stay
    // small enough for the terminal's buffer.
    terminal.standardOutput = ptsname(master);
    auto r = w.run({"lzs-pack", "small"}, terminal);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "ploxen-stream: standard output is a terminal: packed data is not written to one (-o names "
                        "a file; -f writes it anyway)\n");
    EXPECT_EQ(w.run({"lzs-pack", "-f", "small"}, terminal).status, 0);
    EXPECT_EQ(w.run({"lzs-unpack", "small.lzs"}, terminal).status, 0);
    // Closed only after the last run, since closing the master hangs up the terminal side.
    close(master);
}
#endif

#if !defined(_WIN32)
// Pipes on both sides, and a pipe closed early by its reader.
TEST(StreamProgram, PipesInAndOut) {
    Workspace w;
    w.put("in.dcl", test::dclImplode(kData, false, 6));
    const std::string exe = test::shellCommandFor(PLOXEN_STREAM_EXE);
    test::ProgramOptions shell;
    shell.workingDirectory = w.dir.path;
    // The program started directly here is /bin/sh; ploxen-stream runs inside the shell's command
    // line, in the form shellCommandFor gives.
    shell.hostProgram = true;
    auto r = test::runExecutable("/bin/sh", {"-c", "cat in.dcl | " + exe + " explode | cat > out"},
                                 shell);
    // A pipeline returns the status of its last command, here cat, so it is the comparison of the
    // contents that proves explode worked.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.get("out"), kData);
    // The reader takes one byte and goes: the write fails, status 2.
    r = test::runExecutable("/bin/sh", {"-c", "(" + exe + " explode in.dcl; echo $? > status) | head -c 1 > /dev/null"},
                            shell);
    // The subshell saves the program's own status in a file, because the pipeline as a whole would
    // report that of head.
    EXPECT_EQ(w.get("status"), textOf("2\n"));
    EXPECT_NE(r.errors.find("ploxen-stream: standard output: Broken pipe"), std::string::npos) << r.errors;
}

// The input is never written over, whether it arrives by name or on
// standard input, and whether the output is named or standard output.
TEST(StreamProgram, TheInputIsNeverTheOutput) {
    Workspace w;
    const Bytes data = test::randomBytes(100000, 8);
    w.put("d.bin", data);
    test::ProgramOptions options;
    options.standardInput = w.dir.file("d.bin");
    // The input arrives only as an open descriptor, so the program can't find the clash by
    // comparing names. -f is given to show that it doesn't override this refusal.
    auto r = w.run({"lzs-pack", "-f", "-o", "d.bin"}, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "ploxen-stream: d.bin: is the input itself; the output must be another file\n");
    EXPECT_EQ(w.get("d.bin"), data);
    // Appending standard output to the input would read its own output.
    test::ProgramOptions shell;
    shell.workingDirectory = w.dir.path;
    shell.hostProgram = true;
    // The redirection must be >>, which leaves the file's contents alone; a plain > would make the
    // shell empty d.bin before the program even starts.
    r = test::runExecutable("/bin/sh", {"-c", test::shellCommandFor(PLOXEN_STREAM_EXE) + " lzs-pack d.bin >> d.bin"},
                            shell);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "ploxen-stream: standard output: is the input itself; the output must be another file\n");
    EXPECT_EQ(w.get("d.bin"), data);
}

// Uses lstat, so a symbolic link is reported as a link and not as what it points to. A missing
// path gives false, which makes each true result also a proof that the file still exists.
bool isKind(const std::string& path, mode_t kind) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

// Only a regular file that the run created or emptied is ever removed; a
// device or FIFO is written as it is, a link is followed and kept.
TEST(StreamProgram, OutputsThatAreNotRegularFiles) {
    Workspace w;
    const Bytes packed = test::dclImplode(kData, false, 6);
    w.put("in.dcl", packed);
    w.put("cut.dcl", Bytes(packed.begin(), packed.begin() + 3000));
    const std::string exe = test::shellCommandFor(PLOXEN_STREAM_EXE);
    test::ProgramOptions shell;
    shell.workingDirectory = w.dir.path;
    shell.hostProgram = true;

    // A FIFO, without -f, and with -f on a damaged stream: written, kept.
    ASSERT_EQ(mkfifo(w.dir.file("pipe").c_str(), 0600), 0);
    const struct {
        std::string args;
        std::string status;
    } fifoRuns[] = {{"-o pipe in.dcl", "0\n"}, {"-f -o pipe cut.dcl", "1\n"}};
    for (const auto& run : fifoRuns) {
        SCOPED_TRACE(run.args);
        // The background cat supplies the reader without which opening the FIFO for writing would
        // block. The status is saved before wait, and wait makes sure that "got" is complete when
        // the shell returns.
        const auto r = test::runExecutable(
            "/bin/sh", {"-c", "cat pipe > got & " + exe + " explode " + run.args + "; echo $? > status; wait"}, shell);
        EXPECT_EQ(w.get("status"), textOf(run.status)) << r.errors;
        EXPECT_TRUE(isKind(w.dir.file("pipe"), S_IFIFO));
        // The damaged stream delivers only part of the data, so the contents are compared for the
        // successful run alone.
        if (run.status == "0\n") {
            EXPECT_EQ(w.get("got"), kData);
        }
    }

    // A character device: /dev/null needs no -f, and is never removed.
    auto r = w.run({"explode", "-o", "/dev/null", "in.dcl"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(isKind("/dev/null", S_IFCHR));
    // Device 1, 3 is the null device on Linux. Creating a node needs privileges, so this part runs
    // only where mknod succeeds; a wrong removal would then cost just this node and not the
    // system's /dev/null.
    if (mknod(w.dir.file("mynull").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        r = w.run({"explode", "-f", "-o", "mynull", "cut.dcl"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(isKind(w.dir.file("mynull"), S_IFCHR));
    }

    // A directory and a socket are refused, untouched.
    std::filesystem::create_directory(w.dir.file("folder"));
    r = w.run({"explode", "-f", "-o", "folder", "in.dcl"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "ploxen-stream: folder: is a directory; the output must be a file\n");
    EXPECT_TRUE(isKind(w.dir.file("folder"), S_IFDIR));
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = w.dir.file("sock");
    // sun_path is a small fixed array. Strictly less leaves room for the terminating NUL that
    // strcpy writes.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // bind is what creates the socket file; closing the descriptor later doesn't remove it, so its
    // kind can still be checked after the run.
    ASSERT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    r = w.run({"explode", "-f", "-o", "sock", "in.dcl"});
    close(socketFd);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "ploxen-stream: sock: is a socket; the output must be a file\n");
    EXPECT_TRUE(isKind(socketPath, S_IFSOCK));

    // A link: the file it reaches is written; on failure that file, which
    // the run emptied, is removed, and the link stays.
    w.put("target", textOf("old contents"));
    // The relative target is resolved from the link's own directory, so it reaches the "target"
    // file just written.
    std::filesystem::create_symlink("target", w.dir.file("link"));
    r = w.run({"explode", "-f", "-o", "link", "in.dcl"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.get("target"), kData);
    EXPECT_TRUE(isKind(w.dir.file("link"), S_IFLNK));
    r = w.run({"explode", "-f", "-o", "link", "cut.dcl"});
    EXPECT_EQ(r.status, 1);
    // The link now points at nothing, which only an lstat-based check can tell from a missing
    // link.
    EXPECT_TRUE(isKind(w.dir.file("link"), S_IFLNK));
    EXPECT_FALSE(w.has("target"));
}

// A block device needs -f and is written in place: never emptied, never
// removed, whatever the run's outcome.
TEST(StreamProgram, BlockDeviceIsWrittenInPlace) {
    Workspace w;
    const Bytes image = test::randomBytes(1 << 20, 9);
    w.put("disk.img", image);
    // Declared after the workspace, so it is destroyed before the directory that holds its image
    // file.
    test::LoopDevice device(w.dir.file("disk.img"));
    if (device.path.empty()) GTEST_SKIP() << "no loop device could be attached (needs root and losetup)";
    const Bytes data = test::textLikeBytes(5000, 10);
    w.put("in.lzs", test::lzsEncode(data));
    auto r = w.run({"lzs-unpack", "-o", device.path, "in.lzs"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "ploxen-stream: " + device.path + ": is a block device; -f writes into it\n");
    r = w.run({"lzs-unpack", "-f", "-o", device.path, "in.lzs"});
    EXPECT_EQ(r.status, 0) << r.errors;
    // Only the first 5000 bytes change; the remaining 1043576 bytes of the image must read back as
    // they were, which proves that the device was neither emptied nor padded.
    Bytes expected = image;
    std::copy(data.begin(), data.end(), expected.begin());
    EXPECT_EQ(test::readFile(device.path), expected);
    const Bytes packed = w.get("in.lzs");
    w.put("cut.lzs", Bytes(packed.begin(), packed.begin() + 100));
    r = w.run({"lzs-unpack", "-f", "-o", device.path, "cut.lzs"});
    EXPECT_EQ(r.status, 1);
    // Only the node's kind is checked after the damaged stream, since some decoded data may
    // already have reached the device.
    EXPECT_TRUE(isKind(device.path, S_IFBLK));
}

// Standard output that can't be written is a failure, help text included.
TEST(StreamProgram, LostStandardOutputIsAnError) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
    Workspace w;
    w.put("in.dcl", test::dclImplode(kData, false, 6));
    test::ProgramOptions options;
    // /dev/full opens normally but fails every write with "No space left on device", so the
    // program must notice failed output even for short texts such as the version.
    options.standardOutput = "/dev/full";
    for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"-V"},
                             std::vector<std::string>{"explode", "in.dcl"}}) {
        const auto r = w.run(args, options);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.errors, "ploxen-stream: standard output: No space left on device\n") << args[0];
    }
}

// Waits until `path` holds at least one byte: the program is then inside
// the output it was asked to write.
bool waitForBytes(const test::RunningProgram& program, const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Gives up early when the program has exited, so a crash at startup doesn't cost the full two
    // minutes.
    while (std::chrono::steady_clock::now() < deadline && program.running()) {
        std::error_code error;
        // On failure file_size returns the largest possible value, which is greater than 0;
        // without the check of `error` a file that doesn't exist yet would count as written.
        if (std::filesystem::file_size(path, error) > 0 && !error) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Ctrl-C, SIGTERM and SIGHUP remove the output the run made or emptied,
// and end the program by that signal.
TEST(StreamProgram, InterruptedRunLeavesNoPartialFile) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (const int number : signals) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(number)) + (existing ? ", replacing a file" : ""));
            Workspace w;
            if (existing) w.put("part.lzs", textOf("old"));
            test::ProgramOptions options;
            options.workingDirectory = w.dir.path;
            // No input name is given, so the program packs what feed() sends to its standard
            // input.
            auto program = test::startExecutable(PLOXEN_STREAM_EXE, {"lzs-pack", "-f", "-o", "part.lzs"}, options);
            program.feed(test::textLikeBytes(1 << 20, 5));
            ASSERT_TRUE(waitForBytes(program, w.dir.file("part.lzs")));
            program.signal(number);
            const auto r = program.finish();
            // The runner reports death by signal as 1000 plus its number, for example 1015 for
            // SIGTERM (15). Exit statuses end at 255, so a program that caught the signal and
            // exited normally can't match.
            EXPECT_EQ(r.status, 1000 + number);
            EXPECT_FALSE(w.has("part.lzs"));
        }
    }
}

// Going over the limit raises SIGXFSZ, which by default kills the process. The expected ordinary
// status 2 and "File too large" message require the program to survive it and handle the failed
// write.
TEST(StreamProgram, FileSizeLimitIsAnErrorNotASignal) {
    if (!test::kFileSizeLimits) GTEST_SKIP() << "needs a file size limit for the child";
    Workspace w;
    w.put("in.lzs", test::lzsEncode(kData));
    test::ProgramOptions options;
    // 65536 bytes, well below the 200000 the stream decodes to, so the limit is hit partway
    // through the output.
    options.fileSizeLimit = 64u << 10;
    const auto r = w.run({"lzs-unpack", "in.lzs", "-o", "out"}, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("ploxen-stream: out: File too large"), std::string::npos) << r.errors;
    // The part written up to the limit must be removed, as after any other failed run that created
    // its file.
    EXPECT_FALSE(w.has("out"));
}
#endif

}  // namespace
}  // namespace ploxen
