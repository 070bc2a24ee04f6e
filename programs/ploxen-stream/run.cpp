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

    bool write(const uint8_t* bytes, size_t size) {
        if (size == 0) return true;
        if (!platform::writeAll(file, bytes, size)) {
            say("%s: %s", name.empty() ? "standard output" : name.c_str(), std::strerror(errno));
            return false;
        }
        written += size;
        return true;
    }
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

// The plain bytes before the stream: copied, or passed over.
int copyPrefix(const Options& options, Input& in, Output& out, std::vector<uint8_t>& buffer) {
    for (uint64_t left = options.offset; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        size_t got = 0;
        if (!in.readChunk(buffer, got, want)) return kExitTrouble;
        if (!options.dropPrefix && !out.write(buffer.data(), got)) return kExitTrouble;
        left -= got;
        if (got < want) {
            say("%s: the input ends after %llu bytes, before the stream's start (--offset %llu)", in.name.c_str(),
                ull(in.position), ull(options.offset));
            return kExitDamaged;
        }
    }
    return kExitDone;
}

// A DCL stream starts with its literal mode (0 or 1) and its dictionary
// size (4, 5 or 6); anything else is not one.
bool isDclHeader(const uint8_t* bytes, size_t size) {
    return size >= 2 && bytes[0] <= 1 && bytes[1] >= 4 && bytes[1] <= 6;
}

void reportFault(const Input& in, const Options& options, const StreamTotals& totals, Status status) {
    const uint64_t at = options.offset + totals.consumed;
    switch (status) {
    case Status::TruncatedInput:
        say("%s: damaged stream: the input ends after %llu bytes, before the stream's end marker", in.name.c_str(),
            ull(at));
        break;
    case Status::DictionaryUnderflow:
        say("%s: damaged stream: a copy that ends at byte %llu reaches back before the start of the data",
            in.name.c_str(), ull(at == 0 ? 0 : at - 1));
        break;
    default:
        say("%s: damaged stream at byte %llu: %s", in.name.c_str(), ull(at == 0 ? 0 : at - 1), statusText(status));
        break;
    }
}

int unpack(const Options& options, Input& in, Output& out) {
    std::vector<uint8_t> input(kChunk);
    std::vector<uint8_t> produced(kChunk);
    if (const int status = copyPrefix(options, in, out, input); status != kExitDone) return status;

    // The first chunk, with at least the two header bytes of a DCL stream
    // when the input holds them.
    size_t length = 0;
    if (!in.readChunk(input, length)) return kExitTrouble;
    const bool dcl = options.command == Command::Explode;
    if (dcl && !isDclHeader(input.data(), length)) {
        if (length < 2)
            say("%s: not a DCL stream: the input ends after %llu bytes", in.name.c_str(), ull(in.position));
        else
            say("%s: not a DCL stream: its header at byte %llu is %02x %02x (literal mode 0 or 1, dictionary size "
                "4, 5 or 6)",
                in.name.c_str(), ull(options.offset), input[0], input[1]);
        return kExitDamaged;
    }

    UnpackerHandle unpacker;
    if (createUnpacker(dcl ? StreamFormat::Dcl : StreamFormat::Lzs, unpacker) != Status::Ok) {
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
                reportFault(in, options, unpackerTotals(*unpacker), step.status);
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
    const uint64_t streamEnd = options.offset + unpackerTotals(*unpacker).consumed;
    do {
        if (!in.readChunk(input, length)) return kExitTrouble;
    } while (length != 0);
    if (in.position > streamEnd)
        say("%s: %llu bytes after the end of the stream (from byte %llu) ignored", in.name.c_str(),
            ull(in.position - streamEnd), ull(streamEnd));
    return kExitDone;
}

// Packs the rest of the input, after its plain prefix.
int packInput(const Options& options, Input& in, Output& out) {
    std::vector<uint8_t> input(kChunk);
    std::vector<uint8_t> packed(kChunk);
    if (const int status = copyPrefix(options, in, out, input); status != kExitDone) return status;
    PackOptions packing;
    packing.level = options.level;
    packing.codedLiterals = options.ascii;
    packing.dictionarySize = options.dictionarySize;
    PackerHandle packer;
    if (createPacker(options.command == Command::Implode ? StreamFormat::Dcl : StreamFormat::Lzs, packing, packer) !=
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
        std::printf("ploxen-stream %s\n", versionText());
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
        // The ratio is packed to unpacked bytes, the speed in unpacked bytes,
        // the plain prefix left out of both.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t inStream = in.position - options.offset;
        const uint64_t outStream = out.written - (options.dropPrefix ? 0 : options.offset);
        const uint64_t packed = packs(options.command) ? outStream : inStream;
        const uint64_t unpacked = packs(options.command) ? inStream : outStream;
        say("%s: %llu bytes in, %llu bytes out, ratio %.3f, %.1f MB/s", in.name.c_str(), ull(in.position),
            ull(out.written), unpacked == 0 ? 0.0 : static_cast<double>(packed) / static_cast<double>(unpacked),
            seconds > 0 ? static_cast<double>(unpacked) / seconds / 1e6 : 0.0);
    }
    return kExitDone;
}

}  // namespace ploxen::stream
