// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>

#include "tests/decoder_test_util.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/sample_data.h"
#include "unpack/lzs.h"

namespace ploxen::core {
namespace {

using test::bytesOf;
using test::decode;

const test::Outcome kUnderflow{Status::DictionaryUnderflow};
const test::Outcome kOverflow{Status::OutputOverflow};
const test::Outcome kEndOfData{Status::TruncatedInput};

TEST(Lzs, ReferenceStreams) {
    struct Case {
        std::vector<uint8_t> packed;
        std::string output;
        test::Outcome outcome;
    };
    // A literal is a 0 bit and 8 bits, high bit first; the end marker is two 1 bits and seven 0
    // bits. So "abc" takes 27 + 9 = 36 bits, or 5 bytes. "aaaaaa" is one literal and a copy of 5
    // at offset 1, which reads bytes it has just written. The last two streams reach back 1 byte
    // into nothing and 3 bytes into two; output from before the bad copy is kept.
    const Case cases[] = {
        {{0xC0, 0x00}, "", test::kClean},
        {{0x30, 0x98, 0x8C, 0x78, 0x00}, "abc", test::kClean},
        {{0x30, 0xE0, 0x73, 0x00}, "aaaaaa", test::kClean},
        {{0x30, 0x98, 0xB0, 0x5D, 0x80}, "ababababa", test::kClean},
        {{0x30, 0x98, 0x8C, 0x66, 0x48, 0x02, 0x18, 0x00}, "abcdab", test::kClean},
        {{0x30, 0x98, 0xB0, 0x46, 0x00}, "abab", test::kClean},
        {{0xC0, 0x98, 0x00}, "", kUnderflow},
        {{0x30, 0x98, 0xB0, 0x61, 0xEB, 0x00}, "ab", kUnderflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const auto d = decode(lzsUnpack, c.packed, 64);
        EXPECT_EQ(d.output, bytesOf(c.output));
        EXPECT_EQ(d.result, c.output.size());
        EXPECT_EQ(d.outcome, c.outcome);
    }
}

TEST(Lzs, LengthCodesAtTheSeams) {
    struct Case {
        uint32_t bits;
        int count;
        int32_t length;
    };
    // Two bits give 2 to 4, 11 and two more bits give 5 to 7, and 1111 starts at 8 and adds 4-bit
    // groups until one is not 15. So 23 is 8 + 15 + 0 and needs the closing 0000, and 38 is 8 + 15
    // + 15 + 0.
    const Case cases[] = {
        {0b00, 2, 2},         {0b01, 2, 3},          {0b10, 2, 4},
        {0b1100, 4, 5},       {0b1101, 4, 6},        {0b1110, 4, 7},
        {0b11110000, 8, 8},   {0b11111110, 8, 22},   {0b111111110000, 12, 23},
        {0b111111111110, 12, 37}, {0b1111111111110000, 16, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The code, left-aligned in 4 bytes, followed by 1 bits that must stay unread.
        const uint32_t word = (c.bits << (32 - c.count)) | ((1u << (32 - c.count)) - 1);
        const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                                  static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
        LzsState state;
        state.inputStart = bytes;
        state.inputSize = sizeof bytes;
        EXPECT_EQ(lzsReadLength(state), c.length);
        EXPECT_EQ(state.bitPosition, static_cast<uint64_t>(c.count));
    }
}

TEST(Lzs, ReadBitsAtEveryPosition) {
    const std::vector<uint8_t> bytes = test::randomBytes(16, 7);
    LzsState state;
    state.inputStart = bytes.data();
    state.inputSize = bytes.size();
    // The reference reader: position 0 is the top bit of the first byte.
    auto bitAt = [&](uint64_t position) { return (bytes[position / 8] >> (7 - position % 8)) & 1u; };
    // A read of 17 bits can touch three bytes, as from bit 7 to bit 23. The inner loop ends with
    // the last of the 128 bits, so no read here runs past the input.
    for (int n = 1; n <= 17; ++n) {
        for (uint64_t start = 0; start + static_cast<uint64_t>(n) <= 128; ++start) {
            state.bitPosition = start;
            uint32_t expected = 0;
            for (int k = 0; k < n; ++k) expected = (expected << 1) | bitAt(start + static_cast<uint64_t>(k));
            ASSERT_EQ(lzsReadBits(state, n), expected) << "n=" << n << " start=" << start;
            ASSERT_EQ(state.bitPosition, start + static_cast<uint64_t>(n));
        }
    }
    // A count of zero or less reads nothing and leaves the position alone. Starting at 5 tells
    // that apart from a reset to 0.
    state.bitPosition = 5;
    EXPECT_EQ(lzsReadBits(state, 0), 0u);
    EXPECT_EQ(lzsReadBits(state, -4), 0u);
    EXPECT_EQ(state.bitPosition, 5u);
}

TEST(Lzs, BitsPastTheEndReadAsZero) {
    const uint8_t byte = 0xFF;
    LzsState state;
    state.inputStart = &byte;
    state.inputSize = 1;
    state.bitPosition = 4;
    // Four 1 bits are left and the four missing ones count as zeros below them: 1111 0000. The
    // next read starts past the end.
    EXPECT_EQ(lzsReadBits(state, 8), 0xF0u);
    EXPECT_EQ(lzsReadBits(state, 17), 0u);
}

TEST(Lzs, WellFormedStreamIgnoresTheBytesAfterIt) {
    const std::vector<uint8_t> stream = {0x30, 0x98, 0xB0, 0x5D, 0x80};
    for (int fill : {0x00, 0xFF, 0xA5}) {
        std::vector<uint8_t> padded = stream;
        for (int i = 0; i < 8; ++i) padded.push_back(static_cast<uint8_t>(fill));
        // The stream uses its 40 bits exactly and the buffer holds just the 9 bytes, so the end
        // marker is met with the buffer full and must not be reported as an overflow.
        const auto d = decode(lzsUnpack, padded, 9);
        EXPECT_EQ(d.output, bytesOf("ababababa"));
        EXPECT_EQ(d.outcome, test::kClean);
    }
}

TEST(Lzs, StaysInsideTheOutputBuffer) {
    struct Case {
        std::vector<uint8_t> packed;
        size_t outputSize;
        std::string output;
    };
    // A copy that does not fit is cut, not dropped: after "ab" it has 7 bytes to give and room for
    // 3, which makes "ababa".
    const Case cases[] = {
        {{0x30, 0x98, 0x8C, 0x78, 0x00}, 2, "ab"},           // a literal that does not fit
        {{0x30, 0x98, 0xB0, 0x5D, 0x80}, 5, "ababa"},        // a copy cut at the end
        {{0x30, 0xE0, 0x73, 0x00}, 1, "a"},                  // a copy with no room at all
        {{0x30, 0x98, 0x8C, 0x78, 0x00}, 0, ""},
    };
    for (const Case& c : cases) {
        const auto d = decode(lzsUnpack, c.packed, c.outputSize);
        EXPECT_EQ(d.output, bytesOf(c.output));
        EXPECT_EQ(d.outcome, kOverflow);
    }
}

TEST(Lzs, StreamWithoutEndMarkerStopsAtItsLastBit) {
    // The output buffer is large; decoding must stop where the bits do.
    test::LzsWriter letters;
    for (char c : std::string("abc")) letters.literal(static_cast<uint8_t>(c));
    std::vector<uint8_t> cutLiteral = letters.bits.bytes;
    cutLiteral.pop_back();
    test::LzsWriter longCopy;
    longCopy.literal('a');
    longCopy.copy(1, 200);
    std::vector<uint8_t> cutCopy = longCopy.bits.bytes;
    cutCopy.resize(4);
    struct Case {
        std::vector<uint8_t> packed;
        std::string output;
    };
    // Three literals take 27 bits, so 4 bytes leave 5 bits over, fewer than the 9 of the shortest
    // token. One byte less leaves "c" with 6 of its 9 bits, and it is not written. cutCopy ends
    // inside the code for length 200, and a copy with an unfinished length writes nothing.
    const Case cases[] = {
        {letters.bits.bytes, "abc"},
        {cutLiteral, "ab"},
        {cutCopy, "a"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        const auto d = decode(lzsUnpack, c.packed, 1 << 24);
        EXPECT_EQ(d.output, bytesOf(c.output));
        EXPECT_EQ(d.outcome, kEndOfData);
    }
}

TEST(Lzs, LongCopyWithOffsetZeroIntoAnEmptyBuffer) {
    test::LzsWriter writer;
    // The third argument asks for the form with an 11-bit offset. It is needed here, because
    // offset 0 in the 7-bit form is the end marker.
    writer.copy(0, 4, true);
    writer.end();
    const auto d = decode(lzsUnpack, writer.bits.bytes, 0);
    EXPECT_EQ(d.result, 0u);
    EXPECT_EQ(d.outcome, kOverflow);
}

TEST(Lzs, LongCopyWithOffsetZeroWritesZeros) {
    test::LzsWriter writer;
    writer.literal('x');
    // Offset 0 is not an underflow: the copy writes four zeros, and the literal after it shows
    // that decoding goes on in step.
    writer.copy(0, 4, true);
    writer.literal('y');
    writer.end();
    const auto d = decode(lzsUnpack, writer.bits.bytes, 16);
    EXPECT_EQ(d.output, (std::vector<uint8_t>{'x', 0, 0, 0, 0, 'y'}));
    EXPECT_EQ(d.outcome, test::kClean);
}

TEST(Lzs, HandWrittenTokens) {
    // Long form for a short offset, a very long overlapping copy and a copy
    // at the longest offset.
    test::LzsWriter writer;
    std::vector<uint8_t> expected;
    // 2047 is the largest 11-bit offset, so after this many literals the first copy reaches back
    // to the very first byte.
    for (int i = 0; i < 2047; ++i) {
        writer.literal(static_cast<uint8_t>(i * 7));
        expected.push_back(static_cast<uint8_t>(i * 7));
    }
    writer.copy(2047, 3);
    for (int i = 0; i < 3; ++i) expected.push_back(expected[expected.size() - 2047]);
    // The length is coded as 8 + 666 * 15 + 2, so the decoder has to add up 666 full groups.
    writer.copy(3, 10000, true);
    // size() is read again for each byte, so this repeats the last 3 bytes over and over, as an
    // overlapping copy must.
    for (int i = 0; i < 10000; ++i) expected.push_back(expected[expected.size() - 3]);
    writer.end();
    const auto d = decode(lzsUnpack, writer.bits.bytes, expected.size());
    EXPECT_EQ(d.output, expected);
    EXPECT_EQ(d.outcome, test::kClean);
}

TEST(Lzs, ShortCopiesAreExact) {
    test::expectShortCopiesExact(lzsUnpack, [](const std::vector<uint8_t>& prefix, uint32_t length, uint32_t distance) {
        test::LzsWriter writer;
        for (uint8_t b : prefix) writer.literal(b);
        // The callback is given length before distance; the writer takes them the other way round.
        writer.copy(distance, length);
        writer.literal('z');
        writer.end();
        return writer.bits.bytes;
    });
}

TEST(Lzs, RoundTrips) {
    for (const test::DataKind& kind : test::kDataKinds) {
        // The size also serves as the seed for the data, so the trace names all that is needed to
        // repeat a failure.
        for (size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{100}, size_t{4099}, size_t{300000},
                            size_t{3} << 20}) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size));
            const std::vector<uint8_t> data = kind.make(size, static_cast<uint32_t>(size));
            test::expectRoundTrip(lzsUnpack, test::lzsEncode(data), data);
        }
    }
}

TEST(Lzs, RandomStreamsStayInBounds) {
    // Arbitrary bytes: whatever they decode to, the decoder returns a count
    // within the buffer (AddressSanitizer checks every access).
    std::mt19937 random(11);
    for (int i = 0; i < 2000; ++i) {
        const auto packed = test::randomBytes(random() % 64, static_cast<uint32_t>(i));
        const size_t outputSize = random() % 300;
        const auto d = decode(lzsUnpack, packed, outputSize);
        ASSERT_LE(d.result, outputSize);
    }
}

}  // namespace
}  // namespace ploxen::core
