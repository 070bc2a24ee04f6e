// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "common/status.h"

#include <cstdarg>
#include <cstdio>

#include "ploxen/version.h"

namespace ploxen::core {
namespace {

// snprintf's length, as an unsigned count; a text no longer than `size`
// minus one is whole.
size_t written(char* text, size_t size, const char* format, ...) {
    // With no buffer to write to, vsnprintf still needs a call to measure the text; size 0 makes
    // it store nothing here.
    char spare[1];
    va_list arguments;
    va_start(arguments, format);
    // Only one branch runs, so the argument list is read once, as a va_list must be before it is
    // restarted.
    const int length = text != nullptr && size != 0 ? std::vsnprintf(text, size, format, arguments)
                                                    : std::vsnprintf(spare, 0, format, arguments);
    va_end(arguments);
    // A negative result is a formatting error and counts as length 0, instead of wrapping to a
    // huge size.
    return length < 0 ? 0 : static_cast<size_t>(length);
}

// uint64_t is a different type from one platform to another, while %llu needs exactly unsigned
// long long.
unsigned long long ull(uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

size_t streamFaultText(Status status, uint64_t start, uint64_t consumed, char* text, size_t size) noexcept {
    // The stream's last byte read: where its damage shows.
    const uint64_t at = start + consumed;
    // Offsets count from 0: a stream at 100 with 20 bytes read has `at` 120 and its last byte at
    // 119. The test for 0 keeps the subtraction from wrapping when nothing was read.
    const uint64_t last = at == 0 ? 0 : at - 1;
    switch (status) {
    // Reports `at`, a count of input bytes that includes those before the stream; the other cases
    // name the offset of a byte.
    case Status::TruncatedInput:
        return written(text, size, "damaged stream: the input ends after %llu bytes, before the stream's end marker",
                       ull(at));
    case Status::DictionaryUnderflow:
        return written(text, size, "damaged stream: a copy that ends at byte %llu reaches back before the start of "
                                   "the data",
                       ull(last));
    default:
        return written(text, size, "damaged stream at byte %llu: %s", ull(last), statusText(status));
    }
}

size_t dclHeaderFaultText(const uint8_t* bytes, size_t given, uint64_t start, char* text, size_t size) noexcept {
    // Must come first, since the tests below read both header bytes.
    if (given < 2 || bytes == nullptr)
        return written(text, size, "not a DCL stream: the input ends after %llu bytes", ull(start + given));
    // The bytes are compared unsigned, so a literal mode of 0x80 is refused here and not taken as
    // negative. Going through written also ends `text` with a NUL.
    if (bytes[0] <= 1 && bytes[1] >= 4 && bytes[1] <= 6) return written(text, size, "%s", "");
    return written(text, size, "not a DCL stream: its header at byte %llu is %02x %02x (literal mode 0 or 1, "
                               "dictionary size 4, 5 or 6)",
                   ull(start), bytes[0], bytes[1]);
}

const char* statusText(Status status) noexcept {
    // There is no default case, so a compiler can warn when a new status lacks its text. The
    // strings are literals, which callers must not free.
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
    // Reached by a value outside the enumerators, such as an integer cast to Status.
    return "unknown status";
}

const char* versionText() noexcept { return PLOXEN_VERSION_TEXT; }

}  // namespace ploxen::core
