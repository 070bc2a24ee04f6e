// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The outcome of every library call that can fail. No function of the
// library throws: each reports through a Status, and none prints or exits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ploxen::core {

// The values are those of the C interface's ploxen_status.
enum class Status : int32_t {
    Ok = 0,
    // A packed stream is damaged; decoding stopped there and what came
    // before it is kept.
    TruncatedInput = 1,            // the packed bytes end before the end marker
    OutputOverflow = 2,            // the stream holds more than the output buffer
    DictionaryUnderflow = 3,       // a copy reaches back before the start of the output
    DictionarySizeOutOfRange = 4,  // DCL: a copy of 3 bytes or more, and no usable dictionary size
    UnknownLiteral = 5,            // DCL: no literal code matches (only with an incomplete code table,
    UnknownLength = 6,             // which the format's fixed tables never are; likewise the next two)
    UnknownDistance = 7,
    // An archive entry.
    VolumeShort = 8,    // the volume holds fewer bytes than the entry's header claims
    NoVolume = 9,       // the archive has no volume open
    // Calls.
    NoMemory = 10,        // a buffer could not be obtained
    CannotOpen = 11,      // a file could not be opened (missing, a directory, no permission)
    InvalidArgument = 12, // a null pointer where data is needed, or a value out of range
    NoSuchEntry = 13,     // an entry or directory index past the last one
    BufferTooSmall = 14,  // the caller's buffer is smaller than the entry's unpacked size
    // An entry whose stream ended cleanly, end marker and all, before the
    // unpacked size its header gives: every byte produced is kept. Not a
    // decoder fault; often the other format's data read with this decoder.
    SizeMismatch = 15,
    SizeUnknown = 16,  // the volume tells no size (a pipe, a character device)
};

// A short English text for the status, for messages of the caller's own.
const char* statusText(Status status) noexcept;

// What went wrong with a stream that did not unpack, in the words every
// face of the project uses (the stream program behind the input's name):
// "damaged stream: the input ends after N bytes, before the stream's end
// marker", and so on. `start` is where the stream starts in the input and
// `consumed` the stream's bytes the decoder read. Written into `text` of
// `size` bytes, cut to fit and ended with a NUL; returns the length of
// the whole text.
size_t streamFaultText(Status status, uint64_t start, uint64_t consumed, char* text, size_t size) noexcept;

// For input to be read as a DCL stream: 0 (and "") when its first two
// bytes are a DCL header (literal mode 0 or 1, dictionary size 4, 5 or
// 6), else the words for what they are instead ("not a DCL stream: ...").
// `bytes` are the input's from the stream's start at `start`, `given` of
// them; written as streamFaultText writes.
size_t dclHeaderFaultText(const uint8_t* bytes, size_t given, uint64_t start, char* text, size_t size) noexcept;

// The library's version, "1.0.0".
const char* versionText() noexcept;

// Whether the status is one of a decoder's faults (TruncatedInput to UnknownDistance).
constexpr bool isDecoderFault(Status status) noexcept {
    return status >= Status::TruncatedInput && status <= Status::UnknownDistance;
}

}  // namespace ploxen::core
