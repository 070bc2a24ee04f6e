// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Helpers shared by the decoder tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/codecs.h"
#include "tests/support/sample_data.h"

namespace ploxen::test {

using namespace core;  // these helpers judge the library's own decoders

// What a decoder reports: the status that stopped it and, for DCL, whether
// each header byte is strange. Outcomes add up: a warning plus a fault.
struct Outcome {
    Status status = Status::Ok;
    bool strangeLiteralMode = false;
    bool strangeDictionarySize = false;
    bool operator==(const Outcome&) const = default;
};

inline Outcome operator+(Outcome a, const Outcome& b) {
    if (a.status == Status::Ok) a.status = b.status;
    a.strangeLiteralMode = a.strangeLiteralMode || b.strangeLiteralMode;
    a.strangeDictionarySize = a.strangeDictionarySize || b.strangeDictionarySize;
    return a;
}

inline std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << statusText(o.status) << (o.strangeLiteralMode ? " +strange literal mode" : "")
               << (o.strangeDictionarySize ? " +strange dictionary size" : "");
}

inline const Outcome kClean{};

inline Outcome outcomeOf(const DecodeResult& r) { return {r.status, false, false}; }
inline Outcome outcomeOf(const DclResult& r) {
    return {r.status, dclLiteralModeStrange(r.literalMode), dclDictionarySizeStrange(r.dictionaryBits)};
}

struct Decoded {
    size_t result = 0;
    std::vector<uint8_t> output;  // the first `result` bytes of the buffer
    Outcome outcome;
};

// Runs a decoder on a copy of `packed` held in a buffer of exactly its size,
// with an output buffer of exactly `outputSize` bytes, so that AddressSanitizer
// sees any access outside either.
template <typename Decoder>
Decoded decode(Decoder decoder, const std::vector<uint8_t>& packed, size_t outputSize) {
    std::vector<uint8_t> input(packed);
    std::vector<uint8_t> output(outputSize);
    const auto r = decoder(input.data(), input.size(), output.data(), output.size());
    Decoded decoded;
    decoded.result = r.produced;
    decoded.outcome = outcomeOf(r);
    decoded.output.assign(output.begin(), output.begin() + static_cast<long>(std::min(decoded.result, output.size())));
    return decoded;
}

// The kinds of data the round trips run on.
struct DataKind {
    const char* name;
    std::vector<uint8_t> (*make)(size_t, uint32_t);
};

inline const DataKind kDataKinds[] = {
    {"random", randomBytes}, {"text", textLikeBytes}, {"repetitive", repetitiveBytes}};

// Decodes `packed` into a buffer of exactly data.size() bytes and checks
// that it gives back `data`, whole and clean.
template <typename Decoder>
void expectRoundTrip(Decoder decoder, const std::vector<uint8_t>& packed, const std::vector<uint8_t>& data) {
    const Decoded d = decode(decoder, packed, data.size());
    ASSERT_EQ(d.outcome, kClean);
    ASSERT_EQ(d.result, data.size());
    ASSERT_TRUE(d.output == data);
}

inline std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Short copies at every distance from 1 to 20, after every history from
// the source's first byte to 16 bytes before it, into output buffers that
// end inside the copy, on its last byte, on the stream's last byte or up to
// 40 bytes after it: each gives the bytes of a byte-by-byte copy, as many as
// fit, and leaves the memory past the buffer and the buffer's bytes past
// them as they were. `stream(prefix, length, distance)` writes the prefix
// as literals, the copy, a literal 'z' and the end marker.
template <typename Decoder, typename Stream>
void expectShortCopiesExact(Decoder decoder, Stream stream) {
    constexpr size_t kMargin = 40;
    for (uint32_t length = 2; length <= 18; ++length) {
        for (uint32_t distance = 1; distance <= 20; ++distance) {
            for (uint32_t history = distance; history <= distance + 16; ++history) {
                std::vector<uint8_t> expected;
                for (uint32_t i = 0; i < history; ++i) expected.push_back(static_cast<uint8_t>('a' + i % 26));
                const std::vector<uint8_t> prefix = expected;
                for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
                expected.push_back('z');
                const std::vector<uint8_t> packed = stream(prefix, length, distance);
                const size_t whole = expected.size();
                for (size_t size : {whole - 2, whole - 1, whole, whole + 1, whole + 15, whole + 16, whole + kMargin}) {
                    SCOPED_TRACE("length " + std::to_string(length) + ", distance " + std::to_string(distance) +
                                 ", history " + std::to_string(history) + ", output " + std::to_string(size));
                    std::vector<uint8_t> output(size + kMargin, 0xA5);
                    const auto r = decoder(packed.data(), packed.size(), output.data(), size);
                    const size_t fits = std::min(size, whole);
                    ASSERT_EQ(r.status, size < whole ? Status::OutputOverflow : Status::Ok);
                    ASSERT_EQ(r.produced, fits);
                    ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<long>(fits), output.begin()));
                    ASSERT_TRUE(std::all_of(output.begin() + static_cast<long>(fits), output.end(),
                                            [](uint8_t v) { return v == 0xA5; }));
                }
            }
        }
    }
}

}  // namespace ploxen::test
