// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The streaming decoders against the whole-buffer ones: for every way of
// cutting the input (and the output room), the same bytes, the same status
// and the same stopping point.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/codecs.h"
#include "tests/decoder_test_util.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/sample_data.h"

namespace ploxen::core {
namespace {

using Bytes = std::vector<uint8_t>;

struct Outcome {
    Bytes output;
    Status status = Status::Ok;
    uint64_t consumed = 0;
};

Outcome whole(Codec format, const Bytes& packed) {
    // Large enough never to overflow for the streams below.
    Bytes output(size_t{1} << 20);
    Outcome o;
    if (format == Codec::Lzs) {
        const DecodeResult r = lzsUnpack(packed.data(), packed.size(), output.data(), output.size());
        o.status = r.status;
        o.consumed = r.consumed;
        output.resize(r.produced);
    } else {
        const DclResult r = dclExplode(packed.data(), packed.size(), output.data(), output.size());
        o.status = r.status;
        o.consumed = r.consumed;
        output.resize(r.produced);
    }
    o.output = std::move(output);
    return o;
}

// Feeds the input in pieces whose sizes `nextIn` gives, with output room
// of the sizes `nextOut` gives.
template <typename NextIn, typename NextOut>
Outcome streamed(Codec format, const Bytes& packed, NextIn nextIn, NextOut nextOut) {
    UnpackerHandle unpacker;
    EXPECT_EQ(createUnpacker(format, unpacker), Status::Ok);
    Outcome o;
    size_t fed = 0;   // bytes handed over so far
    size_t taken = 0; // of those, taken
    Bytes buffer(size_t{1} << 20);
    for (int calls = 0; calls < 50'000'000; ++calls) {
        if (taken == fed) fed += std::min(nextIn(), packed.size() - fed);
        const size_t room = std::min(nextOut(), buffer.size());
        const StreamStep step = unpackStream(*unpacker, packed.data() + taken, fed - taken, buffer.data(), room,
                                             fed == packed.size());
        EXPECT_LE(step.consumed, fed - taken);
        EXPECT_LE(step.produced, room);
        taken += step.consumed;
        o.output.insert(o.output.end(), buffer.begin(), buffer.begin() + static_cast<long>(step.produced));
        if (step.finished) {
            o.status = step.status;
            o.consumed = unpackerTotals(*unpacker).consumed;
            EXPECT_EQ(unpackerTotals(*unpacker).produced, o.output.size());
            return o;
        }
        // A call that takes nothing and gives nothing had no input or no room.
        if (step.consumed == 0 && step.produced == 0 && taken != fed && room != 0) {
            ADD_FAILURE() << "no progress with input and room";
            return o;
        }
    }
    ADD_FAILURE() << "never finished";
    return o;
}

// Every input chunk size from 1 to 64 for short streams (a few for long
// ones), 64 KiB chunks, all at once, and random cuts with random room; or,
// `quick`, three of those.
void expectSame(Codec format, const Bytes& packed, const std::string& what, bool quick = false) {
    SCOPED_TRACE(what);
    const Outcome reference = whole(format, packed);
    auto check = [&](const Outcome& o, const std::string& how) {
        ASSERT_EQ(o.status, reference.status) << how;
        ASSERT_EQ(o.consumed, reference.consumed) << how;
        ASSERT_TRUE(o.output == reference.output) << how << ": " << o.output.size() << " bytes, not "
                                                  << reference.output.size();
    };
    const bool small = packed.size() <= 4096;
    for (size_t chunk = 1; chunk <= 64; ++chunk) {
        if ((!small || quick) && chunk % 16 != 1) continue;
        check(streamed(format, packed, [chunk] { return chunk; }, [] { return size_t{1} << 16; }),
              "input chunks of " + std::to_string(chunk));
    }
    check(streamed(format, packed, [] { return size_t{1} << 16; }, [] { return size_t{1} << 16; }), "64 KiB chunks");
    check(streamed(format, packed, [&] { return packed.size(); }, [] { return size_t{1} << 24; }), "all at once");
    if (quick) return;
    std::mt19937 random(static_cast<uint32_t>(packed.size()));
    for (int round = 0; round < 3; ++round) {
        check(streamed(format, packed, [&] { return size_t{random() % 300}; },
                       [&] { return size_t{random() % (small ? 64 : 9000)}; }),
              "random cuts and room, round " + std::to_string(round));
    }
    // Room that is sometimes enough to decode straight into, sometimes not.
    check(streamed(format, packed, [&] { return size_t{random() % 70000}; }, [&] { return size_t{random() % 200000}; }),
          "random large cuts and room");
}

Bytes withTail(Bytes packed, const Bytes& tail) {
    packed.insert(packed.end(), tail.begin(), tail.end());
    return packed;
}

Bytes cut(const Bytes& packed, size_t keep) { return Bytes(packed.begin(), packed.begin() + static_cast<long>(keep)); }

TEST(Stream, DclMatchesTheWholeBufferDecoder) {
    const std::vector<std::pair<std::string, Bytes>> streams = {
        {"end marker alone", {0x00, 0x04, 0x01, 0xFF}},
        {"abc", {0x00, 0x04, 0xC2, 0x88, 0x19, 0x0B, 0xF8, 0x07}},
        {"coded abc", {0x01, 0x04, 0x0E, 0x93, 0x11, 0xF0, 0x0F}},
        {"longest copy", {0x00, 0x04, 0xC2, 0x02, 0xFC, 0x87, 0x80, 0x7F}},
        {"underflow first", {0x00, 0x04, 0x1F, 0x02, 0xFE, 0x01}},
        {"underflow later", {0x00, 0x04, 0xC2, 0x88, 0x7D, 0xA1, 0x17, 0xF0, 0x0F}},
        {"strange literal mode", {0x02, 0x04, 0x4E, 0xC0, 0x3F}},
        {"header only", {0x00, 0x05}},
        {"trailing bytes", withTail({0x00, 0x04, 0xC2, 0x88, 0x95, 0x23, 0xE0, 0x1F}, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
    };
    for (const auto& [what, packed] : streams) expectSame(Codec::Dcl, packed, what);
    for (const test::DataKind& kind : test::kDataKinds) {
        for (const int k : {4, 5, 6}) {
            for (const bool coded : {false, true}) {
                const std::string name = std::string(kind.name) + " k=" + std::to_string(k) + (coded ? " coded" : "");
                const Bytes small = test::dclImplode(kind.make(3000, static_cast<uint32_t>(k)), coded, k);
                expectSame(Codec::Dcl, small, name + " small");
                expectSame(Codec::Dcl, cut(small, small.size() / 2), name + " cut");
                expectSame(Codec::Dcl, withTail(small, test::randomBytes(40, 3)), name + " tail");
                // Larger than the window, so that it slides many times.
                expectSame(Codec::Dcl, test::dclImplode(kind.make(400000, 9), coded, k), name + " large");
            }
        }
    }
}

TEST(Stream, LzsMatchesTheWholeBufferDecoder) {
    // Long lengths of many groups, offset-0 copies, and lengths cut short.
    test::LzsWriter longs;
    std::string text = "abcdefgh";
    for (char c : text) longs.literal(static_cast<uint8_t>(c));
    for (const uint32_t length : {23u, 37u, 38u, 600u, 7000u}) longs.copy(8, length, length % 2 == 0);
    longs.copy(0, 5000, true);
    longs.end();
    test::LzsWriter underflow;
    underflow.literal('a');
    underflow.copy(2, 40);
    underflow.end();
    const std::vector<std::pair<std::string, Bytes>> streams = {
        {"end marker alone", {0xC0, 0x00}},
        {"abc", {0x30, 0x98, 0x8C, 0x78, 0x00}},
        {"underflow", {0xC0, 0x98, 0x00}},
        {"underflow with a long length", underflow.bits.bytes},
        {"nothing", {}},
        {"long lengths", longs.bits.bytes},
        {"long lengths, trailing bytes", withTail(longs.bits.bytes, test::randomBytes(30, 5))},
    };
    for (const auto& [what, packed] : streams) expectSame(Codec::Lzs, packed, what);
    // Cut at every byte of the long-length stream: inside its groups too.
    for (size_t keep = 0; keep < longs.bits.bytes.size(); ++keep)
        expectSame(Codec::Lzs, cut(longs.bits.bytes, keep), "long lengths cut at " + std::to_string(keep), true);
    // A copy far longer than the output window: whole, cut inside its
    // length code, and reaching back before the stream.
    test::LzsWriter longer;
    longer.literal('a');
    longer.copy(1, 700000);
    longer.end();
    expectSame(Codec::Lzs, longer.bits.bytes, "a copy of 700000 bytes");
    expectSame(Codec::Lzs, cut(longer.bits.bytes, longer.bits.bytes.size() / 2), "a copy of 700000 bytes cut", true);
    test::LzsWriter longUnderflow;
    longUnderflow.literal('a');
    longUnderflow.copy(2, 300000);
    longUnderflow.end();
    expectSame(Codec::Lzs, longUnderflow.bits.bytes, "underflow with a copy of 300000 bytes");
    for (const test::DataKind& kind : test::kDataKinds) {
        const Bytes small = test::lzsEncode(kind.make(3000, 1));
        expectSame(Codec::Lzs, small, std::string(kind.name) + " small");
        expectSame(Codec::Lzs, cut(small, small.size() / 3), std::string(kind.name) + " cut");
        expectSame(Codec::Lzs, test::lzsEncode(kind.make(500000, 2)), std::string(kind.name) + " large");
    }
}

// Room just below, at and just above the sizes where the unpacker turns to
// writing straight into the caller's output, on every call: the same
// bytes, and nothing written past what each call says it produced, in the
// room or in the canary bytes after it.
TEST(Stream, RoomAroundTheDirectThresholdsIsWrittenOnlyAsFarAsProduced) {
    constexpr size_t kCanary = 64;
    constexpr uint8_t kFill = 0x5A;
    const Bytes text = test::textLikeBytes(300000, 4);
    const Bytes repeats = test::repetitiveBytes(300000, 5);
    const std::vector<std::pair<Codec, Bytes>> streams = {
        {Codec::Lzs, test::lzsEncode(text)},
        {Codec::Lzs, test::lzsEncode(repeats)},
        {Codec::Dcl, test::dclImplode(text, false, 6)},
        {Codec::Dcl, test::dclImplode(repeats, true, 4)},
    };
    for (const auto& [format, packed] : streams) {
        const Outcome reference = whole(format, packed);
        for (const size_t threshold : {kDirectOutputAtLeast, kDclHistory + kDirectOutputAtLeast}) {
            for (const size_t room : {threshold - 1, threshold, threshold + 1}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(format)) + ", room " + std::to_string(room));
                UnpackerHandle unpacker;
                ASSERT_EQ(createUnpacker(format, unpacker), Status::Ok);
                Bytes output;
                size_t taken = 0;
                Bytes buffer;
                for (int calls = 0; calls < 10000; ++calls) {
                    buffer.assign(room + kCanary, kFill);
                    const StreamStep step = unpackStream(*unpacker, packed.data() + taken, packed.size() - taken,
                                                         buffer.data(), room, true);
                    ASSERT_LE(step.produced, room);
                    for (size_t at = step.produced; at < buffer.size(); ++at)
                        ASSERT_EQ(buffer[at], kFill) << "written at " << at << " of " << room << " after "
                                                     << step.produced << " produced";
                    taken += step.consumed;
                    output.insert(output.end(), buffer.begin(), buffer.begin() + static_cast<long>(step.produced));
                    if (step.finished) break;
                }
                EXPECT_EQ(output.size(), reference.output.size());
                EXPECT_TRUE(output == reference.output);
            }
        }
    }
}

// A whole stream ends as soon as its last byte is given, without the
// caller saying that no input follows (as a caller that feeds a file it
// does not know the end of must): its last items and end marker are
// decoded from the bytes given alone.
TEST(Stream, EndsOnItsLastByteWithoutBeingTold) {
    std::vector<std::pair<Codec, Bytes>> streams = {
        {Codec::Dcl, {0x00, 0x04, 0x01, 0xFF}},
        {Codec::Dcl, {0x00, 0x04, 0xC2, 0x88, 0x19, 0x0B, 0xF8, 0x07}},
        {Codec::Dcl, {0x00, 0x04, 0xC2, 0x02, 0xFC, 0x87, 0x80, 0x7F}},
        {Codec::Lzs, test::lzsEncode({'a', 'b', 'c'})},
    };
    for (const test::DataKind& kind : test::kDataKinds) {
        streams.push_back({Codec::Dcl, test::dclImplode(kind.make(20000, 4), true, 5)});
        streams.push_back({Codec::Lzs, test::lzsEncode(kind.make(20000, 5))});
    }
    for (const auto& [format, packed] : streams) {
        const Outcome reference = whole(format, packed);
        ASSERT_EQ(reference.status, Status::Ok);
        for (const size_t chunk : {size_t{1}, size_t{3}, size_t{7}, size_t{64}, packed.size()}) {
            SCOPED_TRACE(std::to_string(packed.size()) + " bytes in chunks of " + std::to_string(chunk));
            UnpackerHandle unpacker;
            ASSERT_EQ(createUnpacker(format, unpacker), Status::Ok);
            // Exactly the room the output needs: the call that fills it still
            // reads the end marker.
            const size_t room = reference.output.size();
            Bytes output(room + 1);
            size_t taken = 0;
            size_t made = 0;
            StreamStep step;
            while (taken < packed.size() && !step.finished) {
                const size_t give = std::min(chunk, packed.size() - taken);
                step = unpackStream(*unpacker, packed.data() + taken, give, output.data() + made, room - made, false);
                taken += step.consumed;
                made += step.produced;
            }
            EXPECT_TRUE(step.finished);
            EXPECT_EQ(step.status, Status::Ok);
            EXPECT_EQ(unpackerTotals(*unpacker).consumed, reference.consumed);
            output.resize(made);
            EXPECT_TRUE(output == reference.output);
        }
    }
    // A stream cut short still waits for more, or for the word that none comes.
    const Bytes cutShort = cut(test::dclImplode(test::kDataKinds[0].make(5000, 1), false, 6), 100);
    UnpackerHandle unpacker;
    ASSERT_EQ(createUnpacker(Codec::Dcl, unpacker), Status::Ok);
    Bytes output(size_t{1} << 16);
    StreamStep step = unpackStream(*unpacker, cutShort.data(), cutShort.size(), output.data(), output.size(), false);
    EXPECT_FALSE(step.finished);
    step = unpackStream(*unpacker, nullptr, 0, output.data(), output.size(), true);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(step.status, Status::TruncatedInput);
}

TEST(Stream, RefusesWhatItCannotRead) {
    UnpackerHandle unpacker;
    EXPECT_EQ(createUnpacker(static_cast<Codec>(9), unpacker), Status::InvalidArgument);
    ASSERT_EQ(createUnpacker(Codec::Dcl, unpacker), Status::Ok);
    uint8_t out[4];
    EXPECT_EQ(unpackStream(*unpacker, nullptr, 3, out, 4, true).status, Status::InvalidArgument);
    const uint8_t header[] = {0x00, 0x09};
    const StreamStep step = unpackStream(*unpacker, header, 2, out, 4, false);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(step.status, Status::DictionarySizeOutOfRange);
    EXPECT_EQ(unpackerTotals(*unpacker).dictionaryBits, 9);
    // Nothing more is taken once it has finished.
    EXPECT_EQ(unpackStream(*unpacker, header, 2, out, 4, true).consumed, 0u);
}

}  // namespace
}  // namespace ploxen::core
