// Helpers shared by the decoder tests.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace ploxen::test
