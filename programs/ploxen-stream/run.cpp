// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "run.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/output_files.h"
#include "ploxen/ploxen.hpp"
#include "options.h"

namespace ploxen::stream {
namespace {

constexpr size_t kChunk = 64 * 1024;

// One line on standard error, behind the program's name.
void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char line[2048];
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    console::printText(stderr, "ploxen-stream: %s\n", line);
}

unsigned long long ull(uint64_t value) { return static_cast<unsigned long long>(value); }

struct Input {
    std::FILE* file = nullptr;
    std::string name;     // for messages
    uint64_t position = 0; // bytes read so far
    bool failed = false;

    // Reads up to `size` bytes (the whole buffer when 0) into `buffer`,
    // setting `length`; false (with a message) when the input can't be read.
    bool readChunk(std::vector<uint8_t>& buffer, size_t& length, size_t size = 0) {
        length = read(buffer.data(), size == 0 ? buffer.size() : size);
        if (failed) say("%s: %s", name.c_str(), std::strerror(errno));
        return !failed;
    }

    size_t read(uint8_t* buffer, size_t size) {
        size_t got = 0;
        while (got < size) {
            const size_t n = std::fread(buffer + got, 1, size - got, file);
            got += n;
            if (n == 0) {
                failed = std::ferror(file) != 0;
                break;
            }
        }
        position += got;
        return got;
    }
};

struct Output {
    output::OutputFile file;
    std::string name;     // empty for standard output
    uint64_t written = 0;
    uint8_t lastByte = 0;  // the last byte written

    bool write(const uint8_t* bytes, size_t size) {
        if (size == 0) return true;
        if (!platform::writeAll(file, bytes, size)) {
            say("%s: %s", name.empty() ? "standard output" : name.c_str(), std::strerror(errno));
            return false;
        }
        written += size;
        lastByte = bytes[size - 1];
        return true;
    }
};

// What comes before the stream: where it starts in the input, and how many
// of the bytes before it went to the output.
struct Prefix {
    uint64_t streamStart = 0;
    uint64_t kept = 0;
    // A DBC file: the records' size its DBF header gives.
    bool dbc = false;
    uint32_t records = 0;
    uint32_t recordLength = 0;
};

// Ends a run that failed: an output file it made or emptied is removed.
int failed(Output& out, int status) {
    if (!out.name.empty()) output::discardOutput(out.file);
    return status;
}

bool openInput(const Options& options, Input& in) {
    if (options.input == "-") {
        in.file = stdin;
        in.name = "standard input";
        return true;
    }
    in.name = options.input;
    in.file = platform::openStream(options.input.c_str());
    if (in.file == nullptr) say("%s: %s", in.name.c_str(), std::strerror(errno));
    return in.file != nullptr;
}

// Whether the output is the input itself, which must never be written while
// it is read.
bool sameFile(const output::OutputFile& file, std::FILE* input) {
    return platform::identityOfOutput(file) == platform::identityOfStream(input);
}

// Why an output name is not written, as the message says it.
const char* refusalText(output::Refusal refusal) {
    switch (refusal) {
    case output::Refusal::Exists: return "already exists; -f replaces it";
    case output::Refusal::BlockDevice: return "is a block device; -f writes into it";
    case output::Refusal::Directory: return "is a directory; the output must be a file";
    case output::Refusal::Socket: return "is a socket; the output must be a file";
    default: return std::strerror(errno);
    }
}

// A regular file is created, or emptied with -f; a device or FIFO is
// written as it is; a block device needs -f and is written in place. The
// input itself is never the output, however either of them arrives.
bool openOutput(const Options& options, const Input& in, Output& out) {
    if (options.output.empty()) {
        out.file = platform::standardOutput();
        if (packs(options.command) && !options.force && console::standardOutputIsTerminal()) {
            say("standard output is a terminal: packed data is not written to one (-o names a file; -f writes "
                "it anyway)");
            return false;
        }
        if (sameFile(out.file, in.file)) {
            say("standard output: is the input itself; the output must be another file");
            return false;
        }
        return true;
    }
    out.name = options.output;
    output::OpenRules rules;
    rules.replace = options.force;
    const output::Refusal refusal = output::openOutput(out.name.c_str(), rules, out.file);
    if (refusal != output::Refusal::None) {
        say("%s: %s", out.name.c_str(), refusalText(refusal));
        out.name.clear();
        return false;
    }
    if (sameFile(out.file, in.file)) {
        say("%s: is the input itself; the output must be another file", out.name.c_str());
        output::discardOutput(out.file);
        out.name.clear();
        return false;
    }
    if (!output::takeOver(out.file)) {
        say("%s: %s", out.name.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Reads the next `count` bytes of the input, copied to the output when
// `keep`. False when the input could not be read or the output written
// (said), or when the input ended first (`cut` set, not said).
bool passBytes(Input& in, Output& out, std::vector<uint8_t>& buffer, uint64_t count, bool keep, bool& cut) {
    cut = false;
    for (uint64_t left = count; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        size_t got = 0;
        if (!in.readChunk(buffer, got, want)) return false;
        if (keep && !out.write(buffer.data(), got)) return false;
        left -= got;
        if (got < want) {
            cut = true;
            return false;
        }
    }
    return true;
}

// The plain bytes before the stream: copied, or passed over.
int copyPrefix(const Options& options, Input& in, Output& out, std::vector<uint8_t>& buffer, Prefix& prefix) {
    prefix.streamStart = options.offset;
    prefix.kept = options.dropPrefix ? 0 : options.offset;
    bool cut = false;
    if (passBytes(in, out, buffer, options.offset, !options.dropPrefix, cut)) return kExitDone;
    if (!cut) return kExitTrouble;
    say("%s: the input ends after %llu bytes, before the stream's start (--offset %llu)", in.name.c_str(),
        ull(in.position), ull(options.offset));
    return kExitDamaged;
}

// A little-endian field of a DBF header.
uint32_t dbfField(const uint8_t* bytes, int size) {
    uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k) value = (value << 8) | bytes[k];
    return value;
}

// A DBF file whose records are imploded (.dbc): its DBF header, whose bytes
// 4-7 give the record count, 8-9 the header's own length H and 10-11 a
// record's length (all little-endian); then 4 bytes of a checksum, whose
// algorithm is not known here and which is not checked; then the records,
// imploded. The header is copied, the 4 bytes dropped.
int copyDbcHeader(Input& in, Output& out, std::vector<uint8_t>& buffer, Prefix& prefix) {
    constexpr size_t kFields = 12;
    bool cut = false;
    if (!passBytes(in, out, buffer, kFields, false, cut)) {
        if (!cut) return kExitTrouble;
        say("%s: damaged DBC file: the input ends after %llu bytes, inside its DBF header", in.name.c_str(),
            ull(in.position));
        return kExitDamaged;
    }
    prefix.dbc = true;
    prefix.records = dbfField(buffer.data() + 4, 4);
    prefix.recordLength = dbfField(buffer.data() + 10, 2);
    const uint32_t headerLength = dbfField(buffer.data() + 8, 2);
    if (headerLength < 32) {
        say("%s: damaged DBC file: its header length is %u bytes, less than the 32 of any DBF header",
            in.name.c_str(), headerLength);
        return kExitDamaged;
    }
    if (!out.write(buffer.data(), kFields)) return kExitTrouble;
    if (!passBytes(in, out, buffer, headerLength - kFields, true, cut) || !passBytes(in, out, buffer, 4, false, cut)) {
        if (!cut) return kExitTrouble;
        say("%s: damaged DBC file: the input ends after %llu bytes, before the records its %u-byte header "
            "announces",
            in.name.c_str(), ull(in.position), headerLength);
        return kExitDamaged;
    }
    prefix.streamStart = headerLength + 4;
    prefix.kept = headerLength;
    return kExitDone;
}

// The words are the library's, which the page shows too.
void reportFault(const Input& in, uint64_t streamStart, const StreamTotals& totals, Status status) {
    say("%s: %s", in.name.c_str(), streamFaultText(status, streamStart, totals.consumed).c_str());
}

// The records of a DBC file decode to the size its header gives: the record
// count times the record length, and the optional end-of-file byte 0x1A.
int checkDbcRecords(const Input& in, const Output& out, const Prefix& prefix) {
    const uint64_t expected = uint64_t{prefix.records} * prefix.recordLength;
    const uint64_t decoded = out.written - prefix.kept;
    if (decoded == expected || (decoded == expected + 1 && out.lastByte == 0x1A)) return kExitDone;
    say("%s: damaged DBC file: its records decode to %llu bytes, where its header's %u records of %u bytes make "
        "%llu",
        in.name.c_str(), ull(decoded), prefix.records, prefix.recordLength, ull(expected));
    return kExitDamaged;
}

int unpack(const Options& options, Input& in, Output& out) {
    std::vector<uint8_t> input(kChunk);
    std::vector<uint8_t> produced(kChunk);
    Prefix prefix;
    if (const int status = options.dbc ? copyDbcHeader(in, out, input, prefix)
                                       : copyPrefix(options, in, out, input, prefix);
        status != kExitDone)
        return status;

    // The first chunk, with at least the two header bytes of a DCL stream
    // when the input holds them.
    size_t length = 0;
    if (!in.readChunk(input, length)) return kExitTrouble;
    const bool dcl = options.command == Command::Explode;
    if (dcl) {
        // A DCL stream starts with its literal mode (0 or 1) and its
        // dictionary size (4, 5 or 6); anything else is not one.
        const std::string notDcl = dclHeaderFaultText(input.data(), length, prefix.streamStart);
        if (!notDcl.empty()) {
            say("%s: %s", in.name.c_str(), notDcl.c_str());
            return kExitDamaged;
        }
    }

    UnpackerHandle unpacker;
    if (createUnpacker(dcl ? Codec::Dcl : Codec::Lzs, unpacker) != Status::Ok) {
        say("out of memory");
        return kExitTrouble;
    }
    size_t position = 0;
    bool ended = length == 0;
    for (;;) {
        const StreamStep step = unpackStream(*unpacker, input.data() + position, length - position, produced.data(),
                                             produced.size(), ended);
        position += step.consumed;
        if (!out.write(produced.data(), step.produced)) return kExitTrouble;
        if (step.finished) {
            if (step.status != Status::Ok) {
                reportFault(in, prefix.streamStart, unpackerTotals(*unpacker), step.status);
                return kExitDamaged;
            }
            break;
        }
        if (position == length && !ended) {
            if (!in.readChunk(input, length)) return kExitTrouble;
            position = 0;
            ended = length == 0;
        }
    }

    // Bytes after the end marker: those read ahead, and the rest of the input.
    const uint64_t streamEnd = prefix.streamStart + unpackerTotals(*unpacker).consumed;
    do {
        if (!in.readChunk(input, length)) return kExitTrouble;
    } while (length != 0);
    if (in.position > streamEnd)
        say("%s: %llu bytes after the end of the stream (from byte %llu) ignored", in.name.c_str(),
            ull(in.position - streamEnd), ull(streamEnd));
    return prefix.dbc ? checkDbcRecords(in, out, prefix) : kExitDone;
}

// Packs the rest of the input, after its plain prefix.
int packInput(const Options& options, Input& in, Output& out) {
    std::vector<uint8_t> input(kChunk);
    std::vector<uint8_t> packed(kChunk);
    Prefix prefix;
    if (const int status = copyPrefix(options, in, out, input, prefix); status != kExitDone) return status;
    PackOptions packing;
    packing.level = options.level;
    packing.codedLiterals = options.ascii;
    packing.dictionarySize = options.dictionarySize;
    PackerHandle packer;
    if (createPacker(options.command == Command::Implode ? Codec::Dcl : Codec::Lzs, packing, packer) !=
        Status::Ok) {
        say("out of memory");
        return kExitTrouble;
    }
    size_t length = 0;
    size_t position = 0;
    bool ended = false;
    for (;;) {
        if (position == length && !ended) {
            if (!in.readChunk(input, length)) return kExitTrouble;
            position = 0;
            ended = length < input.size();
        }
        const StreamStep step = packStream(*packer, input.data() + position, length - position, packed.data(),
                                           packed.size(), ended);
        if (step.status != Status::Ok) {
            say("%s", statusText(step.status));
            return kExitTrouble;
        }
        position += step.consumed;
        if (!out.write(packed.data(), step.produced)) return kExitTrouble;
        if (step.finished) return kExitDone;
    }
}

}  // namespace

int runStream(int argc, const char* const* argv) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        say("%s", error.c_str());
        say("Try 'ploxen-stream --help' for more.");
        return kExitTrouble;
    }
    if (options.help) {
        std::fputs(helpText(), stdout);
        return kExitDone;
    }
    if (options.version) {
        std::printf("ploxen-stream %s\nCopyright 2026 The ploxen authors. Released under the MIT licence.\n",
                    versionText());
        return kExitDone;
    }
    console::useBinaryStandardStreams();
    const auto start = std::chrono::steady_clock::now();
    Input in;
    if (!openInput(options, in)) return kExitTrouble;
    Output out;
    int status = kExitTrouble;
    if (openOutput(options, in, out)) status = packs(options.command) ? packInput(options, in, out) : unpack(options, in, out);
    if (in.file != stdin) std::fclose(in.file);
    if (status != kExitDone) return failed(out, status);
    if (!out.name.empty() && !output::finishOutput(out.file)) {
        say("%s: %s", out.name.c_str(), std::strerror(errno));
        return kExitTrouble;
    }
    if (options.verbose) {
        // The ratio is packed to unpacked bytes, over the same bytes as the
        // counts; the speed in unpacked bytes.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t packed = packs(options.command) ? out.written : in.position;
        const uint64_t unpacked = packs(options.command) ? in.position : out.written;
        say("%s: %llu bytes in, %llu bytes out, ratio %.3f, %.1f MB/s", in.name.c_str(), ull(in.position),
            ull(out.written), unpacked == 0 ? 0.0 : static_cast<double>(packed) / static_cast<double>(unpacked),
            seconds > 0 ? static_cast<double>(unpacked) / seconds / 1e6 : 0.0);
    }
    return kExitDone;
}

}  // namespace ploxen::stream
