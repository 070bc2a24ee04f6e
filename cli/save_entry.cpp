#include <cstdio>
#include <cstdlib>

#include "cli/listing.h"
#include "cli/output_files.h"
#include "ploxen/catalogue.hpp"

namespace ploxen {
namespace {

// The decoders' own words for what stopped them.
const char* decoderMessage(Status status) {
    switch (status) {
    case Status::TruncatedInput: return "Unexpected end of packed data";
    case Status::OutputOverflow: return "Output overflow";
    case Status::DictionaryUnderflow: return "Dictionary underflow";
    case Status::DictionarySizeOutOfRange: return "Dictionary size out of range";
    case Status::UnknownLiteral: return "Unknown literal";
    case Status::UnknownLength: return "Unknown lenght code";
    case Status::UnknownDistance: return "Unknown distance code";
    default: return nullptr;
    }
}

// What the decoder reports while the entry is saved: for DCL first the
// header warnings, then the fault that stopped it, if any.
void printDecoderMessages(const EntryRead& read, int32_t unpackingMode) {
    if (!read.header.decoded) return;
    const char* prefix = unpackingMode == kFormat1 ? "PKWDCLUnp: " : "LZSUnp: ";
    if (unpackingMode == kFormat1) {
        if (dclLiteralModeStrange(read.dcl.literalMode)) std::printf("%sStrange flexflag\n", prefix);
        if (dclDictionarySizeStrange(read.dcl.dictionaryBits)) std::printf("%sStrange dictionary size\n", prefix);
    }
    if (const char* message = decoderMessage(read.status)) std::printf("%s%s\n", prefix, message);
}

// A zero-byte buffer is valid, so at least one byte is asked for and a size
// of 0 never looks like a failed allocation. The output buffer is never
// cleared: pages that nothing writes to are never touched, so an entry that
// claims gigabytes costs only what its bytes produce. Fuzzing builds cap the
// size to stand for a small heap.
uint8_t* allocateBuffer(size_t size) {
#ifdef PLOXEN_ALLOCATION_CAP
    if (size > PLOXEN_ALLOCATION_CAP) return nullptr;
#endif
    return static_cast<uint8_t*>(std::malloc(size ? size : 1));
}

// Opens the output file and empties it, unless the name reaches the map or
// the volume being read, or anything but a regular file (a device, a FIFO
// or a directory that happens to bear an entry's name is left as it is,
// and opening it never waits). The file is opened before it is emptied so
// that the check sees the file the name really reaches, through links
// included.
bool createOutputFile(const Archive& archive, const char* name, output::OutputFile& file) {
    output::OpenRules rules;
    rules.replace = true;
    rules.regularOnly = true;
    if (output::openOutput(name, rules, file) != output::Refusal::None) return false;
    if (archiveReadsFile(archive, name) || !output::takeOver(file)) {
        output::discardOutput(file);
        return false;
    }
    return true;
}

// Writes the type header and the produced bytes, then grows the file to its
// full size: the bytes nothing produced read as zeros without being written.
// A file that fails is removed (through a link, the file it reaches, never
// the link).
bool writeOutputFile(output::OutputFile& file, uint8_t typeByte, bool withHeader, const uint8_t* data,
                     size_t produced, uint32_t unpackedSize) {
    uint8_t header[kTypeHeaderMaxSize];
    const size_t headerSize = withHeader ? typeHeader(typeByte, header) : 0;
    if (output::writeAll(file, header, headerSize) && output::writeAll(file, data, produced) &&
        output::setSize(file, headerSize + uint64_t{unpackedSize}))
        return output::finishOutput(file);
    output::discardOutput(file);
    return false;
}

}  // namespace

SaveOutcome extractEntry(const Archive& archive, size_t index, const RunSettings& settings) {
    std::printf(" Saving...");
    EntryHeader header;
    if (readEntryHeader(archive, index, header) != Status::Ok) {
        std::printf(" Can't open volume!");
        return SaveOutcome::NoVolume;
    }
    uint8_t* packed = allocateBuffer(header.packedToRead);
    uint8_t* data = nullptr;
    if (packed != nullptr) data = allocateBuffer(header.unpackedSize);
    if (packed == nullptr || data == nullptr) {
        std::printf("\n *** Mem error (s=%p,d=%p, sl=%lx dl=%lx)", static_cast<void*>(packed),
                    static_cast<void*>(data), static_cast<unsigned long>(header.packedSize),
                    static_cast<unsigned long>(header.unpackedSize));
        std::free(packed);
        return SaveOutcome::NoMemory;
    }
    size_t held = 0;
    readPackedBytes(archive, index, packed, header.packedToRead, held);
    const EntryRead read = unpackEntry(archive, header, packed, held, data, header.unpackedSize);
    printDecoderMessages(read, archiveLayout(archive).unpackingMode);

    const Entry& entry = archiveEntries(archive)[index];
    char name[kOutputFileNameSize];
    outputFileName(entry.id, entry.type, name, sizeof name);
    output::OutputFile file;
    SaveOutcome outcome = SaveOutcome::OutputError;
    if (!createOutputFile(archive, name, file)) {
        std::printf(" Output error!");
    } else if (!writeOutputFile(file, entry.type, settings.headerFlag == 1, data, read.produced, header.unpackedSize)) {
        std::printf(" Output error!");
    } else {
        std::printf(" -> Saved ok! (%lx->%lx)", static_cast<unsigned long>(header.packedSize),
                    static_cast<unsigned long>(header.unpackedSize));
        outcome = SaveOutcome::Saved;
    }
    std::free(packed);
    std::free(data);
    return outcome;
}

}  // namespace ploxen
