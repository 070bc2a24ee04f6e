// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>

#include "listing.h"
#include "common/output_files.h"
#include "ploxen/ploxen.hpp"

namespace ploxen {
namespace {

// The replaced files a hint names before it says how many more.
constexpr size_t kReplacedNamesShown = 3;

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
void printDecoderMessages(const EntryRead& read, Codec unpacking) {
    if (!read.header.decoded) return;
    const char* prefix = unpacking == Codec::Dcl ? "PKWDCLUnp: " : "LZSUnp: ";
    if (unpacking == Codec::Dcl) {
        if (dclLiteralModeStrange(read.literalMode)) std::printf("%sStrange flexflag\n", prefix);
        if (dclDictionarySizeStrange(read.dictionaryBits)) std::printf("%sStrange dictionary size\n", prefix);
    }
    if (const char* message = decoderMessage(read.status)) std::printf("%s%s\n", prefix, message);
}

// Opens the output file and empties it, unless the name reaches the map or
// the volume being read, or anything but a regular file (a device, a FIFO
// or a directory that happens to bear an entry's name is left as it is,
// and opening it never waits). The file is opened before it is emptied so
// that the check sees the file the name really reaches, through links
// included.
bool createOutputFile(const Archive& archive, const char* name, output::OutputFile& file, SaveCounts& counts) {
    output::OpenRules rules;
    rules.replace = true;
    rules.regularOnly = true;
    if (output::openOutput(name, rules, file) != output::Refusal::None) return false;
    if (archiveReadsOpenFile(archive, file.handle) || !output::takeOver(file)) {
        output::discardOutput(file);
        return false;
    }
    // A file this run did not write, replaced: the hints count it, once.
    if (counts.written.insert(name).second && file.reached == output::Reached::RegularFile) {
        ++counts.replaced;
        if (counts.firstReplaced.size() < kReplacedNamesShown) counts.firstReplaced.push_back(name);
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
    if (platform::writeAll(file, header, headerSize) && platform::writeAll(file, data, produced) &&
        platform::setSize(file, headerSize + uint64_t{unpackedSize}))
        return output::finishOutput(file);
    output::discardOutput(file);
    return false;
}

}  // namespace

SaveOutcome extractEntry(const Archive& archive, size_t index, const RunSettings& settings, SaveCounts& counts) {
    std::printf(" Saving...");
    // The library asks for the packed bytes' buffer, then the output's, and
    // never clears the output: an entry that claims gigabytes costs only
    // what its bytes produce.
    Buffer data;
    const EntryRead read = readEntryAllocated(archive, index, data);
    const EntryHeader& header = read.header;
    if (read.status == Status::NoVolume) {
        std::printf(" Can't open volume!");
        return SaveOutcome::NoVolume;
    }
    if (read.status == Status::NoMemory) {
        std::printf("\n *** Mem error (s=%p,d=%p, sl=%lx dl=%lx)", reinterpret_cast<void*>(read.packedBuffer),
                    reinterpret_cast<void*>(read.outputBuffer), static_cast<unsigned long>(header.packedSize),
                    static_cast<unsigned long>(header.unpackedSize));
        return SaveOutcome::NoMemory;
    }
    printDecoderMessages(read, archiveLayout(archive).unpacking);
    const uint64_t uncleanBefore = counts.tallies.decodedBadly + counts.tallies.volumeFormatMisfits;
    tallyDecoding(read, counts.tallies);

    const Entry entry = archiveEntry(archive, index);
    char name[kOutputFileNameSize];
    outputFileName(entry.id, entry.type, name, sizeof name);
    output::OutputFile file;
    if (!createOutputFile(archive, name, file, counts) ||
        !writeOutputFile(file, entry.type, settings.headerFlag == 1, data.get(), read.produced, header.unpackedSize)) {
        std::printf(" Output error!");
        return SaveOutcome::OutputError;
    }
    std::printf(" -> Saved ok! (%lx->%lx)", static_cast<unsigned long>(header.packedSize),
                static_cast<unsigned long>(header.unpackedSize));
    tallyHeader(archive, index, header, counts.tallies);
    if (counts.tallies.decodedBadly + counts.tallies.volumeFormatMisfits != uncleanBefore) ++counts.savedUnclean;
    return SaveOutcome::Saved;
}

}  // namespace ploxen
