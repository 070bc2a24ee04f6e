// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "common/status.h"
#include "ploxen/version.h"

namespace ploxen::core {

const char* statusText(Status status) noexcept {
    switch (status) {
    case Status::Ok: return "ok";
    case Status::TruncatedInput: return "the packed data ends before the end of the stream";
    case Status::OutputOverflow: return "the stream holds more than the output buffer";
    case Status::DictionaryUnderflow: return "a copy reaches back before the start of the data";
    case Status::DictionarySizeOutOfRange: return "the dictionary size is out of range";
    case Status::UnknownLiteral: return "unknown literal code";
    case Status::UnknownLength: return "unknown length code";
    case Status::UnknownDistance: return "unknown distance code";
    case Status::VolumeShort: return "the volume holds fewer bytes than the entry header claims";
    case Status::NoVolume: return "no volume file is open";
    case Status::NoMemory: return "out of memory";
    case Status::CannotOpen: return "the file cannot be opened";
    case Status::InvalidArgument: return "invalid argument";
    case Status::NoSuchEntry: return "no such entry";
    case Status::BufferTooSmall: return "the buffer is smaller than the entry";
    case Status::SizeMismatch: return "the stream ended before the entry's unpacked size";
    case Status::SizeUnknown: return "the volume tells no size";
    }
    return "unknown status";
}

const char* versionText() noexcept { return PLOXEN_VERSION_TEXT; }

}  // namespace ploxen::core
