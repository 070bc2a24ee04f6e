// Helpers shared by the decoder tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/sample_data.h"

namespace ploxen::test {

struct Decoded {
    uint32_t result = 0;
    std::vector<uint8_t> output;  // the first `result` bytes of the buffer
    std::string messages;
};

// Runs a decoder on a copy of `packed` held in a buffer of exactly its size,
// with an output buffer of exactly `outputSize` bytes, so that AddressSanitizer
// sees any access outside either.
template <typename Decoder>
Decoded decode(Decoder decoder, const std::vector<uint8_t>& packed, size_t outputSize) {
    std::vector<uint8_t> input(packed);
    std::vector<uint8_t> output(outputSize);
    testing::internal::CaptureStdout();
    Decoded decoded;
    decoded.result = decoder(input.data(), static_cast<uint32_t>(input.size()), output.data(),
                             static_cast<uint32_t>(output.size()));
    decoded.messages = testing::internal::GetCapturedStdout();
    decoded.output.assign(output.begin(), output.begin() + std::min<size_t>(decoded.result, output.size()));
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
// that it gives back `data` with no message.
template <typename Decoder>
void expectRoundTrip(Decoder decoder, const std::vector<uint8_t>& packed, const std::vector<uint8_t>& data) {
    const Decoded d = decode(decoder, packed, data.size());
    ASSERT_EQ(d.messages, "");
    ASSERT_EQ(d.result, data.size());
    ASSERT_TRUE(d.output == data);
}

inline std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace ploxen::test
