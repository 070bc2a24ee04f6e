// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>
#include <tuple>

#include "tests/decoder_test_util.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/sample_data.h"
#include "unpack/dcl.h"

namespace ploxen::core {
namespace {

using test::bytesOf;
using test::decode;

// Runs the DCL decoder on hand-made, encoded, damaged and random streams and checks the output,
// the byte count and the outcome. Streams come from literal byte lists, from dclImplode, or from a
// DclWriter that places single literals and copies, often next to an expected vector built in
// step. Most tests go through decode(dclExplode, ...); the comparison of walk forms calls
// dclExplodeWith directly and takes the one-by-one walk as its reference. Outcomes combine a
// status with two warning flags and can be added together.
const test::Outcome kUnderflow{Status::DictionaryUnderflow};
const test::Outcome kFlexflag{Status::Ok, true, false};
// The warning flag for a dictionary byte outside 4 to 6. Decoding still goes on, so the status
// stays Ok unless something else stops it.
const test::Outcome kDictionary{Status::Ok, false, true};
const test::Outcome kOverflow{Status::OutputOverflow};
const test::Outcome kEndOfData{Status::TruncatedInput};
const test::Outcome kOutOfRange{Status::DictionarySizeOutOfRange};

TEST(Dcl, ReferenceStreams) {
    struct Case {
        std::vector<uint8_t> packed;
        std::string output;
        test::Outcome outcome;
    };
    // After the two header bytes, items are read from the lowest bit up. In the first case 0x01
    // 0xFF is flag 1, seven 0 bits (the row with base 264) and eight 1 bits: 264 + 255 = 519, the
    // end marker. In the fourth, a literal 'a' is followed by flag 1, length code 6 (length 5),
    // distance row 0 and four 0 bits, so distance 1: five more times 'a'.
    const Case cases[] = {
        {{0x00, 0x04, 0x01, 0xFF}, "", test::kClean},
        {{0x00, 0x04, 0xC2, 0x88, 0x19, 0x0B, 0xF8, 0x07}, "abc", test::kClean},
        {{0x01, 0x04, 0x0E, 0x93, 0x11, 0xF0, 0x0F}, "abc", test::kClean},
        {{0x00, 0x04, 0xC2, 0x7A, 0x08, 0xF8, 0x07}, "aaaaaa", test::kClean},
        {{0x00, 0x04, 0xC2, 0x88, 0x95, 0x23, 0xE0, 0x1F}, "ababababa", test::kClean},
        {{0x00, 0x06, 0xC2, 0x88, 0xED, 0x05, 0xFC, 0x03}, "abab", test::kClean},
        {{0x00, 0x06, 0xC2, 0x88, 0xFD, 0x20, 0xE0, 0x1F}, "ababa", test::kClean},
        {{0x00, 0x04, 0xC2, 0x12, 0x43, 0xC0, 0x3F}, std::string(11, 'a'), test::kClean},
        {{0x00, 0x04, 0xC2, 0x02, 0xFC, 0x87, 0x80, 0x7F}, std::string(519, 'a'), test::kClean},
        {{0x00, 0x04, 0x1F, 0x02, 0xFE, 0x01}, "", kUnderflow},
        {{0x00, 0x04, 0xC2, 0x88, 0x7D, 0xA1, 0x17, 0xF0, 0x0F}, "ab", kUnderflow},
        {{0x02, 0x04, 0x4E, 0xC0, 0x3F}, "a", kFlexflag},
        {{0x80, 0x04, 0x4E, 0xC0, 0x3F}, "a", test::kClean},
        {{0x01, 0x07, 0x4E, 0xC0, 0x3F}, "a", kDictionary},
        {{0x00, 0x03, 0xC2, 0x3E, 0x02, 0xFE, 0x01}, "aaaa", kDictionary},
        {{0x02, 0x09, 0x4E, 0xC0, 0x3F}, "a", kFlexflag + kDictionary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const auto d = decode(dclExplode, c.packed, 1024);
        EXPECT_EQ(d.output, bytesOf(c.output));
        // The count holds for failed streams too: the underflow after "ab" still reports 2 bytes.
        EXPECT_EQ(d.result, c.output.size());
        EXPECT_EQ(d.outcome, c.outcome);
    }
}

TEST(Dcl, ReadBitsAtEveryPosition) {
    const std::vector<uint8_t> bytes = test::randomBytes(16, 3);
    // Bit 0 of a byte comes first in the stream.
    auto bitAt = [&](uint64_t position) { return (bytes[position / 8] >> (position % 8)) & 1u; };
    // 25 bits starting at bit 7 of a byte end exactly at 32 bits, so up to this width four bytes
    // are enough from any start.
    for (int n = 0; n <= 25; ++n) {
        for (uint64_t start = 0; start + static_cast<uint64_t>(n) <= 128; ++start) {
            uint32_t expected = 0;
            // Goes from the last bit down, so that the first stream bit ends up lowest.
            for (int k = n - 1; k >= 0; --k) expected = (expected << 1) | bitAt(start + static_cast<uint64_t>(k));
            uint64_t position = start;
            ASSERT_EQ(dclPeekBits(bytes.data(), bytes.size(), n, position), expected);
            // A peek leaves the position alone; the read below moves it by n.
            ASSERT_EQ(position, start);
            ASSERT_EQ(dclReadBits(bytes.data(), bytes.size(), n, position), expected) << n << " " << start;
            ASSERT_EQ(position, start + static_cast<uint64_t>(n));
        }
    }
    // Past the end the bits read as 0.
    uint64_t position = 124;
    // From bit 124 just four real bits remain, the upper half of the last byte; the other 21 are
    // 0.
    EXPECT_EQ(dclReadBits(bytes.data(), bytes.size(), 25, position), static_cast<uint32_t>(bytes[15] >> 4));
}

TEST(Dcl, WellFormedStreamIgnoresTheBytesAfterIt) {
    const std::vector<uint8_t> stream = {0x00, 0x04, 0xC2, 0x88, 0x95, 0x23, 0xE0, 0x1F};
    // Reading on past the end marker would show up: with a fill of 0x00 the next flag is a
    // literal's, and the 9-byte output is already full.
    for (int fill : {0x00, 0xFF, 0x5A}) {
        std::vector<uint8_t> padded = stream;
        for (int i = 0; i < 8; ++i) padded.push_back(static_cast<uint8_t>(fill));
        const auto d = decode(dclExplode, padded, 9);
        EXPECT_EQ(d.output, bytesOf("ababababa"));
        EXPECT_EQ(d.outcome, test::kClean);
    }
}

TEST(Dcl, StaysInsideBothBuffers) {
    struct Case {
        const char* what;
        std::vector<uint8_t> packed;
        size_t outputSize;
        std::string output;
        test::Outcome outcome;
    };
    // Failing streams keep what was decoded before the stop. A copy is cut at the output's end:
    // "ab" plus a copy of 7 into 4 bytes gives "abab". An item cut by the input's end adds
    // nothing: 0xC2 0x88 holds 16 bits, 9 for 'a' and 7 of the 9 that the next literal needs. The
    // large output size makes sure that the input runs out first.
    const Case cases[] = {
        {"literal past the end", {0x00, 0x04, 0xC2, 0x88, 0x19, 0x0B, 0xF8, 0x07}, 2, "ab", kOverflow},
        {"copy cut at the end", {0x00, 0x04, 0xC2, 0x88, 0x95, 0x23, 0xE0, 0x1F}, 4, "abab", kOverflow},
        {"no output at all", {0x00, 0x04, 0xC2, 0x88, 0x19, 0x0B, 0xF8, 0x07}, 0, "", kOverflow},
        {"no end marker", {0x00, 0x04, 0xC2, 0x88, 0x19, 0x0B}, 1 << 24, "abc", kEndOfData},
        {"cut inside a literal", {0x00, 0x04, 0xC2, 0x88}, 1 << 24, "a", kEndOfData},
        {"cut inside a copy", {0x00, 0x04, 0xC2, 0x7A}, 1 << 24, "a", kEndOfData},
        {"header only", {0x00, 0x04}, 1 << 24, "", kEndOfData},
        {"half a header", {0x00}, 16, "", kDictionary + kEndOfData},
        {"nothing", {}, 16, "", kDictionary + kEndOfData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = decode(dclExplode, c.packed, c.outputSize);
        EXPECT_EQ(d.output, bytesOf(c.output));
        EXPECT_EQ(d.outcome, c.outcome);
    }
}

TEST(Dcl, DictionarySizesOutsideTheFormat) {
    // Literals and 2-byte copies need no dictionary bits; a longer copy does.
    for (int dictionaryByte = 0; dictionaryByte < 256; ++dictionaryByte) {
        SCOPED_TRACE(dictionaryByte);
        // The byte counts as signed, so 0x80 to 0xFF are negative sizes and out of range like
        // those above 25.
        const int k = static_cast<int8_t>(dictionaryByte);
        test::DclWriter writer(0, static_cast<uint8_t>(dictionaryByte));
        writer.literal('a');
        writer.literal('b');
        // A 2-byte copy has a fixed 2 low bits, so it must work even with an unusable dictionary
        // size.
        writer.copy(2, 2);
        std::string expected = "abab";
        const bool usable = k >= 0 && k <= 25;
        if (usable) {
            writer.copy(3, 1);
            expected += "bbb";
        } else {
            // Written with 0 low bits; never read.
            writer.bits.put(1, 1);
            writer.bits.put(6, 3);  // length 5
            writer.bits.put(3, 2);  // distance row 0
        }
        writer.literal('z');
        // With an unusable size decoding stops at the longer copy, so the 'z' after it is never
        // reached.
        expected += usable ? "z" : "";
        writer.end();
        const auto d = decode(dclExplode, writer.finish(), 64);
        EXPECT_EQ(d.output, bytesOf(expected));
        const test::Outcome warning = (k >= 4 && k <= 6) ? test::kClean : kDictionary;
        // Sizes 4 to 6 decode without a warning, 0 to 3 and 7 to 25 decode with one, and the rest
        // add the out-of-range status to the warning.
        EXPECT_EQ(d.outcome, usable ? warning : warning + kOutOfRange);
    }
}

TEST(Dcl, RoundTrips) {
    for (const test::DataKind& kind : test::kDataKinds) {
        for (bool coded : {false, true}) {
            for (int k : {4, 5, 6}) {
                // From a stream with nothing but its end marker to data far larger than the
                // 4096-byte dictionary of k = 6.
                for (size_t size : {size_t{0}, size_t{1}, size_t{3}, size_t{5000}, size_t{200000}}) {
                    SCOPED_TRACE(std::string(kind.name) + " coded=" + std::to_string(coded) +
                                 " k=" + std::to_string(k) + " size=" + std::to_string(size));
                    const std::vector<uint8_t> data = kind.make(size, static_cast<uint32_t>(size + k));
                    test::expectRoundTrip(dclExplode, test::dclImplode(data, coded, k), data);
                }
            }
        }
    }
    // One large stream per literal mode.
    for (bool coded : {false, true}) {
        const std::vector<uint8_t> data = test::textLikeBytes(size_t{3} << 20, 99);
        test::expectRoundTrip(dclExplode, test::dclImplode(data, coded, 6), data);
    }
}

TEST(Dcl, EveryLengthAndTheFarthestDistances) {
    for (int k : {4, 5, 6}) {
        SCOPED_TRACE(k);
        // As many bytes as the farthest distance: 64 distance rows times 1 << k, so 1024, 2048 or
        // 4096. Without them the farthest copy would reach before the start.
        const std::vector<uint8_t> prefix = test::randomBytes(64u << k, static_cast<uint32_t>(k));
        test::DclWriter writer(0, static_cast<uint8_t>(k));
        std::vector<uint8_t> expected;
        for (uint8_t b : prefix) {
            writer.literal(b);
            expected.push_back(b);
        }
        auto copy = [&](uint32_t length, uint32_t distance) {
            writer.copy(length, distance);
            // Byte by byte, so a copy longer than its distance repeats bytes that it has just
            // produced.
            for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
        };
        // The farthest a 2-byte copy can reach: 64 rows with 2 low bits each.
        copy(2, 256);
        copy(3, 64u << k);
        // 518 is the longest copy, since 519 is the end marker. The distances run through 1 to 200
        // and so give both overlapping and separate copies: length 199 has distance 200, length
        // 200 has distance 1.
        for (uint32_t length = 2; length <= 518; ++length) copy(length, 1 + length % 200);
        writer.end();
        const auto d = decode(dclExplode, writer.finish(), expected.size());
        EXPECT_EQ(d.outcome, test::kClean);
        EXPECT_TRUE(d.output == expected);
    }
}

TEST(Dcl, ShortCopiesAreExact) {
    test::expectShortCopiesExact(dclExplode, [](const std::vector<uint8_t>& prefix, uint32_t length, uint32_t distance) {
        test::DclWriter writer(0, 4);
        for (uint8_t b : prefix) writer.literal(b);
        writer.copy(length, distance);
        // A literal right behind the copy shows whether the output position is exact after it.
        writer.literal('z');
        writer.end();
        // Bytes after the end marker, as a stream held in a larger buffer
        // has: the decoder takes its fast paths only well inside the bits.
        std::vector<uint8_t> packed = writer.finish();
        packed.resize(packed.size() + 8, 0x55);
        return packed;
    });
}

TEST(Dcl, CopyAfterLiteralsThatNearlyFillAWindow) {
    // A run of coded literals ends 44 to 57 bits into its window; the copy
    // after it is read from what the window has left only where that holds
    // its flag and longest length code. Every end of the run, with the run
    // starting at every bit of a byte, before every 7-bit length code.
    std::array<int, 16> byteOfSize{};  // a literal byte per size (1 + code length)
    // -1 marks a size that no literal has.
    byteOfSize.fill(-1);
    for (DclCodeTable row = dclLiteralTable(); row->codeLength != kDclTerminatorLength; ++row)
        byteOfSize[1 + row->codeLength] = row->value;
    // Whole bytes less the free bits of the last one: 3 bytes with 5 bits used in the last give 24
    // - 3 = 21.
    auto bitsWritten = [](const test::DclWriter& w) {
        return static_cast<int>(w.bits.bytes.size() * 8) - (8 - w.bits.used);
    };
    // Literal sizes that add up to `total`, the largest first.
    auto sizesFor = [&](int total) {
        std::vector<int> sizes;
        while (total > 0) {
            // Takes the largest size that leaves either nothing or at least 5 bits, the smallest
            // literal with its flag. For 30 it takes 14, then 11, since 14, 13 and 12 would leave
            // 2, 3 and 4, and then 5.
            int size = std::min(total, 14);
            while (size >= 5 && (byteOfSize[size] < 0 || (total - size != 0 && total - size < 5))) --size;
            // An empty list means that no split was found; the sum check at the call then fails.
            if (size < 5) return std::vector<int>{};
            sizes.push_back(size);
            total -= size;
        }
        return sizes;
    };
    int oddSize = 5;  // stepping by an odd size reaches every bit of a byte
    while (byteOfSize[oddSize] < 0) oddSize += 2;
    int cases = 0;
    for (DclCodeTable length = dclLengthTable(); length->codeLength != kDclTerminatorLength; ++length) {
        // Two rows have 7-bit codes, those with base lengths 136 and 264.
        if (length->codeLength != 7) continue;
        for (int runBits = 44; runBits <= 57; ++runBits) {
            for (int start = 0; start < 8; ++start) {
                test::DclWriter writer(1, 4);
                std::vector<uint8_t> expected;
                auto literal = [&](int size) {
                    writer.literal(static_cast<uint8_t>(byteOfSize[size]));
                    expected.push_back(static_cast<uint8_t>(byteOfSize[size]));
                };
                // Gives the copy below a byte to go back to.
                literal(14);
                // A copy ends the items before the run, so that the run starts
                // a window, at `start` bits into a byte.
                test::DclWriter probe = writer;
                // Written to a throwaway writer to learn the copy's size in bits, so that the
                // literals before it can be fitted first.
                probe.copy(2, 1);
                const int copyBits = bitsWritten(probe) - bitsWritten(writer);
                while ((bitsWritten(writer) + copyBits) % 8 != start) literal(oddSize);
                writer.copy(2, 1);
                expected.push_back(expected.back());
                expected.push_back(expected.back());
                ASSERT_EQ(bitsWritten(writer) % 8, start);
                // The run: its last literal, the longest (14 bits), starts
                // within 43 bits, as the loop reads one only there.
                ASSERT_GE(byteOfSize[14], 0);
                // The last literal's 14 bits are held back, which leaves 30 to 43 bits to split
                // and puts the start of that literal there.
                const std::vector<int> sizes = sizesFor(runBits - 14);
                ASSERT_EQ(std::accumulate(sizes.begin(), sizes.end(), 0), runBits - 14);
                for (int size : sizes) literal(size);
                literal(14);
                // The base length alone, so the extra bits are 0.
                const uint32_t copyLength = dclBaseLength(length->value);
                writer.copy(copyLength, 1);
                for (uint32_t i = 0; i < copyLength; ++i) expected.push_back(expected.back());
                writer.end();
                std::vector<uint8_t> packed = writer.finish();
                packed.resize(packed.size() + 8, 0);  // so the run lies well inside the stream
                SCOPED_TRACE("copy of " + std::to_string(copyLength) + ", run of " + std::to_string(runBits) +
                             " bits from bit " + std::to_string(start));
                const auto d = decode(dclExplode, packed, expected.size());
                ASSERT_EQ(d.outcome, test::kClean);
                ASSERT_TRUE(d.output == expected);
                ++cases;
            }
        }
    }
    // If no row had a 7-bit code, the loops would pass without testing anything.
    EXPECT_GT(cases, 0);
}

// Every form against the one-by-one walk on streams long enough for the
// index form's fast loop, each stopping (or faulting) far from both ends:
// the same status, bytes produced and bytes consumed, and the bytes past
// what was produced left as they were.
TEST(Dcl, EveryFormAgreesWithTheWalkWhereItStopsMidStream) {
    struct Case {
        std::string what;
        std::vector<uint8_t> packed;
        size_t outputSize;
    };
    // Puts the item under test between two runs of literals. The 400 behind it keep the end of the
    // input far away; where the middle writes an end marker, they must stay unread.
    const auto written = [](uint8_t literalMode, uint8_t k, int literalsBefore, auto&& middle) {
        test::DclWriter writer(literalMode, k);
        for (int i = 0; i < literalsBefore; ++i) writer.literal(static_cast<uint8_t>(i * 7));
        middle(writer);
        for (int i = 0; i < 400; ++i) writer.literal(static_cast<uint8_t>(i));
        writer.end();
        return writer.finish();
    };
    std::vector<Case> cases;
    for (const bool coded : {false, true}) {
        for (const int k : {4, 5, 6}) {
            const std::string name = std::string(coded ? "coded" : "plain") + " k=" + std::to_string(k);
            const auto data = test::textLikeBytes(30000, static_cast<uint32_t>(k));
            const auto packed = test::dclImplode(data, coded, k);
            cases.push_back({name + " whole", packed, data.size()});
            // Too little room stops the decoder in the middle of the stream, or on its last byte
            // in the next case.
            cases.push_back({name + " output short by half", packed, data.size() / 2});
            cases.push_back({name + " output one short", packed, data.size() - 1});
            cases.push_back({name + " cut in half", {packed.begin(), packed.begin() + packed.size() / 2}, data.size()});
            std::vector<uint8_t> tailed = packed;
            tailed.insert(tailed.end(), 64, 0xFF);
            // There is room for 100 more bytes, so it has to be the end marker that stops
            // decoding.
            cases.push_back({name + " bytes after the end marker", tailed, data.size() + 100});
            const uint8_t mode = coded ? 1 : 0;
            const auto kByte = static_cast<uint8_t>(k);
            // Distance 101 after 100 literals is one byte before the start, the nearest invalid
            // distance.
            cases.push_back({name + " copy from before the start",
                             written(mode, kByte, 100, [](test::DclWriter& w) { w.copy(9, 101); }), 1000});
            // Tested apart because a 2-byte copy splits its distance into a row and 2 low bits,
            // not k.
            cases.push_back({name + " 2-byte copy from before the start",
                             written(mode, kByte, 100, [](test::DclWriter& w) { w.copy(2, 101); }), 1000});
            // Distance 300 after 300 literals is just valid, and at 518 bytes the copy runs on
            // into its own output.
            cases.push_back({name + " long copy reaching back to the start",
                             written(mode, kByte, 300, [](test::DclWriter& w) { w.copy(518, 300); }), 2000});
            cases.push_back({name + " end marker early", written(mode, kByte, 50, [](test::DclWriter& w) { w.end(); }),
                             1000});
            // Ends just past 4 KiB of output, where the fast loop starts a
            // new span of the output once the bytes past the cursor are put
            // back as they were.
            for (int before = 4080; before <= 4120; before += 2)
                cases.push_back({name + " end marker after " + std::to_string(before) + " literals",
                                 written(mode, kByte, before, [](test::DclWriter& w) { w.end(); }), 6000});
            // A fixed seed per mode and size, so a failing round can be repeated.
            std::mt19937 random(static_cast<uint32_t>(k * 2 + coded));
            // Each round flips three bits behind the two header bytes. What comes out isn't known
            // beforehand; the forms just have to agree on it.
            for (int round = 0; round < 20; ++round) {
                std::vector<uint8_t> damaged = packed;
                for (int flip = 0; flip < 3; ++flip)
                    damaged[2 + random() % (damaged.size() - 2)] ^= static_cast<uint8_t>(1u << (random() % 8));
                cases.push_back({name + " damaged, round " + std::to_string(round), damaged, data.size()});
            }
        }
    }
    // Dictionary sizes outside the format, on a long stream.
    for (const uint8_t k : {uint8_t{3}, uint8_t{7}, uint8_t{25}, uint8_t{0x80}}) {
        auto packed = test::dclImplode(test::textLikeBytes(5000, 3), false, 6);
        // The body was written for k = 6, so another size reads the low distance bits at the wrong
        // width. 3, 7 and 25 can still be decoded, 0x80 is out of range.
        packed[1] = k;
        cases.push_back({"dictionary byte " + std::to_string(k), packed, 5000});
    }
    // Fills the output before each run, so that a write past the produced bytes shows up.
    static constexpr uint8_t kUntouched = 0xA5;
    const auto run = [](DclWalk walk, const Case& c) {
        // Both buffers of exactly their size, for AddressSanitizer.
        const std::vector<uint8_t> input(c.packed);
        std::vector<uint8_t> output(c.outputSize, kUntouched);
        const DclResult r = dclExplodeWith(walk, input.data(), input.size(), output.data(), output.size());
        return std::make_tuple(r.status, r.produced, r.consumed, output);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reference = run(DclWalk::OneByOne, c);
        const std::vector<uint8_t>& output = std::get<3>(reference);
        // The reference has to leave the rest of the buffer alone itself before others are
        // measured against it.
        ASSERT_TRUE(std::all_of(output.begin() + static_cast<long>(std::get<1>(reference)), output.end(),
                                [](uint8_t b) { return b == kUntouched; }));
        for (const DclWalk walk : kDclWalks) {
            if (!dclWalkAvailable(walk)) continue;
            SCOPED_TRACE(dclWalkName(walk));
            const auto got = run(walk, c);
            EXPECT_EQ(std::get<0>(got), std::get<0>(reference));
            EXPECT_EQ(std::get<1>(got), std::get<1>(reference));
            EXPECT_EQ(std::get<2>(got), std::get<2>(reference));
            // Compares the full buffer, not just the produced part, so a form that writes ahead
            // must have put those bytes back.
            EXPECT_TRUE(std::get<3>(got) == output);
        }
    }
}

TEST(Dcl, RandomStreamsStayInBounds) {
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i) {
        // Up to 47 random bytes, header included, seeded by the round. No particular outcome is
        // expected, just a result within the output size, which can also be 0.
        const auto packed = test::randomBytes(random() % 48, static_cast<uint32_t>(i));
        const size_t outputSize = random() % 600;
        const auto d = decode(dclExplode, packed, outputSize);
        ASSERT_LE(d.result, outputSize);
    }
}

}  // namespace
}  // namespace ploxen::core
