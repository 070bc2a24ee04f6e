// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The packers: every level, literal mode and dictionary size round trips
// through the decoders; the streams are strictly valid (checked by a
// reader of our own that knows nothing of the packer); the streaming form
// gives the whole-buffer form's bytes; and the size bound holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/codecs.h"
#include "tests/decoder_test_util.h"
#include "tests/support/optimal_parse.h"
#include "tests/support/sample_data.h"
#include "common/dcl_tables.h"

namespace ploxen::core {
namespace {

using Bytes = std::vector<uint8_t>;

// The buffer is exactly as large as the bound promises, so a bound that is too low shows up as a
// failed status. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
Bytes pack(Codec format, const Bytes& data, const PackOptions& options) {
    const size_t bound = format == Codec::Dcl ? dclImplodeBound(data.size(), options) : lzsPackBound(data.size());
    Bytes out(bound);
    const PackResult r = format == Codec::Dcl ? dclImplode(data.data(), data.size(), out.data(), out.size(), options)
                                                     : lzsPack(data.data(), data.size(), out.data(), out.size(), options);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_LE(r.produced, bound);
    out.resize(r.produced);
    return out;
}

// The 16 spare bytes give a decoder that produces too much the room to do so; the output is then
// longer than the data and the caller's comparison fails.
Bytes unpack(Codec format, const Bytes& packed, size_t size, Status& status, size_t& consumed) {
    Bytes out(size + 16);
    if (format == Codec::Dcl) {
        const DclResult r = dclExplode(packed.data(), packed.size(), out.data(), out.size());
        status = r.status;
        consumed = r.consumed;
        out.resize(r.produced);
    } else {
        const DecodeResult r = lzsUnpack(packed.data(), packed.size(), out.data(), out.size());
        status = r.status;
        consumed = r.consumed;
        out.resize(r.produced);
    }
    return out;
}

// Walks an implode stream item by item and checks every copy against the
// format's limits; returns the number of bytes it stands for.
size_t checkDclStream(const Bytes& packed, bool coded, int k) {
    // Two header bytes come first, the literal mode and k, the number of low distance bits. The
    // items start at bit 16.
    EXPECT_GE(packed.size(), 2u);
    EXPECT_EQ(packed[0], coded ? 1 : 0);
    EXPECT_EQ(packed[1], k);
    size_t bit = 16;
    // Bits come from the low end of each byte, and the first one read is the lowest of the value:
    // 1, 0, 0 gives 1.
    auto read = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit) {
            if (bit / 8 >= packed.size()) {
                ADD_FAILURE() << "read past the end";
                return v;
            }
            v |= static_cast<uint32_t>((packed[bit / 8] >> (bit % 8)) & 1) << i;
        }
        return v;
    };
    // Grows the code by one bit at a time and after each bit looks for a row with that length and
    // code. No code is the beginning of a longer one, so the first match is the right one. Falling
    // out of the loop after 13 bits means that no row fits.
    auto decodeWith = [&](DclCodeTable table) -> uint32_t {
        uint32_t code = 0;
        for (int length = 1; length <= 13; ++length) {
            code |= read(1) << (length - 1);
            for (DclCodeTable row = table; row->codeLength != kDclTerminatorLength; ++row)
                if (row->codeLength == length && row->code == code) return row->value;
        }
        ADD_FAILURE() << "no code";
        return 0;
    };
    size_t produced = 0;
    for (int items = 0; items < 100'000'000; ++items) {
        if (read(1) == 0) {
            if (coded) decodeWith(dclLiteralTable()); else read(8);
            ++produced;
            continue;
        }
        const uint32_t value = decodeWith(dclLengthTable());
        const uint32_t length = dclBaseLength(value) + read(dclExtraBits(value));
        // 519 is the end marker, one more than the longest copy. The bit position rounded up to
        // bytes must equal the stream's size, so unused bits may follow the marker but no further
        // byte.
        if (length == 519) {
            EXPECT_EQ((bit + 7) / 8, packed.size()) << "bytes after the end marker";
            return produced;
        }
        // A 2-byte copy has 2 low distance bits, others have k, and the value from the distance
        // table goes above them. A stored 0 means distance 1. With k = 6, table value 63 and low
        // bits 63 give (63 << 6 | 63) + 1 = 4096, which is the limit 64 << k; for 2-byte copies
        // the limit is 64 << 2 = 256.
        const int low = length == 2 ? 2 : k;
        const uint32_t distance = ((decodeWith(dclDistanceTable()) << low) | read(low)) + 1;
        // produced still counts the bytes before this copy, so this check has to come before the
        // length is added.
        EXPECT_LE(distance, produced) << "a copy before the start";
        EXPECT_LE(distance, length == 2 ? 256u : 64u << k) << "a copy further than the format reaches";
        produced += length;
        if (::testing::Test::HasFailure()) return produced;
    }
    return produced;
}

size_t checkLzsStream(const Bytes& packed) {
    size_t bit = 0;
    auto read = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit) {
            if (bit / 8 >= packed.size()) {
                ADD_FAILURE() << "read past the end";
                return v;
            }
            // The opposite of the DCL walk: bits come from the top of each byte and the first one
            // read ends up highest.
            v = (v << 1) | ((packed[bit / 8] >> (7 - bit % 8)) & 1);
        }
        return v;
    };
    size_t produced = 0;
    for (int items = 0; items < 100'000'000; ++items) {
        if (read(1) == 0) {
            read(8);
            ++produced;
            continue;
        }
        // After the copy flag, a 1 bit announces a 7-bit offset and a 0 bit an 11-bit one. The
        // field's width caps the offset at 2047, so the check below compares it only with the
        // bytes produced so far.
        uint32_t offset = read(1) ? read(7) : read(11);
        if (offset == 0) {
            EXPECT_EQ((bit + 7) / 8, packed.size()) << "bytes after the end marker";
            return produced;
        }
        uint32_t length = 0;
        const uint32_t first = read(2);
        if (first < 3) {
            length = 2 + first;
        } else if (const uint32_t second = read(2); second < 3) {
            length = 5 + second;
        } else {
            length = 8;
            // A group of 15 means that another follows, so a length that ends on a full group
            // still needs a group of 0: 23 is 8 + 15 + 0.
            for (uint32_t group = read(4);; group = read(4)) {
                length += group;
                if (group != 15) break;
            }
        }
        EXPECT_LE(offset, produced) << "a copy before the start";
        produced += length;
        if (::testing::Test::HasFailure()) return produced;
    }
    return produced;
}

// One packer setup. For LZS name() leaves out coded and dictionary, though the tests still pass
// both on in the options.
struct Mode {
    Codec format;
    bool coded;
    uint32_t dictionary;
    std::string name() const {
        return format == Codec::Lzs ? "lzs"
                                           : std::string("dcl ") + (coded ? "coded " : "plain ") + std::to_string(dictionary);
    }
};

std::vector<Mode> modes() {
    std::vector<Mode> all = {{Codec::Lzs, false, 4096}};
    for (const bool coded : {false, true})
        for (const uint32_t dictionary : {1024u, 2048u, 4096u}) all.push_back({Codec::Dcl, coded, dictionary});
    return all;
}

std::vector<std::pair<std::string, Bytes>> inputs() {
    std::vector<std::pair<std::string, Bytes>> all = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", {0x41, 0x41}},
        {"long run", Bytes(100000, 0x00)},
        {"runs of two", [] {
             // Gives 0, 0, 1, 1, 2, 2 and so on, starting over after 512 bytes.
             Bytes b;
             for (int i = 0; i < 5000; ++i) b.push_back(static_cast<uint8_t>(i / 2 % 256));
             return b;
         }()},
    };
    for (const test::DataKind& kind : test::kDataKinds) all.push_back({kind.name, kind.make(70000, 7)});
    // Larger than a segment and than any dictionary: text repeating at a
    // distance just past 4 KiB, and again near it.
    Bytes far = test::textLikeBytes(5000, 9);
    // A separate copy is needed, because a vector must not insert a range of its own elements. The
    // first repeat starts at 5000, that far from its source; the second starts at 9100, which is
    // 4100 after the first. Both distances are beyond the 4096 of the largest dictionary.
    const Bytes again(far.begin(), far.begin() + 4100);
    far.insert(far.end(), again.begin(), again.end());
    far.insert(far.end(), again.begin(), again.end());
    all.push_back({"repeats past the dictionary", far});
    return all;
}

TEST(Pack, EveryLevelAndModeRoundTripsAsAValidStream) {
    for (const Mode& mode : modes()) {
        for (const auto& [what, data] : inputs()) {
            for (int level = kMinLevel; level <= kMaxLevel; ++level) {
                SCOPED_TRACE(mode.name() + ", " + what + ", level " + std::to_string(level));
                PackOptions options;
                options.level = level;
                options.codedLiterals = mode.coded;
                options.dictionarySize = mode.dictionary;
                const Bytes packed = pack(mode.format, data, options);
                Status status;
                size_t consumed = 0;
                const Bytes back = unpack(mode.format, packed, data.size(), status, consumed);
                ASSERT_EQ(status, Status::Ok);
                // The decoder stops at the end marker, so this shows that the packer wrote no
                // bytes after it.
                ASSERT_EQ(consumed, packed.size());
                ASSERT_TRUE(back == data);
                // The k that belongs to a dictionary size satisfies 64 << k == size: 64 << 4 is
                // 1024, 64 << 5 is 2048 and 64 << 6 is 4096.
                const int k = mode.dictionary == 1024 ? 4 : mode.dictionary == 2048 ? 5 : 6;
                const size_t walked = mode.format == Codec::Dcl ? checkDclStream(packed, mode.coded, k)
                                                                       : checkLzsStream(packed);
                ASSERT_EQ(walked, data.size());
            }
        }
    }
}

// The longest copy the bytes hold, at any distance.
size_t longestRepeat(const Bytes& data) {
    size_t longest = 0;
    for (size_t d = 1; d < data.size(); ++d)
        for (size_t i = d, run = 0; i < data.size(); ++i) {
            run = data[i] == data[i - d] ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    return longest;
}

// Level 9's parse is the cheapest there is, on inputs whose copies are all
// shorter than the length it takes without looking further (518) and whose
// chains are shorter than its walk: its stream is exactly as long as the
// exhaustive search's fewest bits make one.
TEST(Pack, LevelNineTakesTheCheapestParse) {
    std::mt19937 random(5);
    Bytes fourLetters(3000);
    for (uint8_t& byte : fourLetters) byte = static_cast<uint8_t>("acgt"[random() % 4]);
    Bytes varied = test::textLikeBytes(1500, 3);
    const Bytes binary = test::randomBytes(600, 11);
    varied.insert(varied.end(), binary.begin(), binary.end());
    varied.insert(varied.end(), binary.begin() + 100, binary.begin() + 400);
    for (const auto& [what, data] : {std::pair{"four letters", fourLetters}, {"text and binary", varied}}) {
        ASSERT_LT(longestRepeat(data), 518u) << what;
        for (const Mode& mode : modes()) {
            SCOPED_TRACE(mode.name() + ", " + what);
            PackOptions options;
            options.level = 9;
            options.codedLiterals = mode.coded;
            options.dictionarySize = mode.dictionary;
            const test::FormatCosts costs = test::formatCosts(mode.format == Codec::Dcl, mode.coded, mode.dictionary);
            EXPECT_EQ(pack(mode.format, data, options).size(), test::optimalSize(data, costs));
        }
    }
}

// A segment's last position, whose hashes read bytes of the next segment,
// is the source of the one long copy in random bytes, behind a nearer
// 3-byte one: its every entry must be made however the input arrives.
Bytes copyFromASegmentsEnd() {
    Bytes data = test::randomBytes(70000, 12);
    const std::string source = "ABCDEFGHIJ";
    std::copy(source.begin(), source.end(), data.begin() + 65535);
    std::copy(source.begin(), source.begin() + 3, data.begin() + 66000);
    data[66003] = 'z';
    std::copy(source.begin(), source.end(), data.begin() + 66100);
    return data;
}

TEST(Pack, StreamingGivesTheWholeBufferBytes) {
    std::mt19937 random(5);
    for (const auto& [what, data] : {std::pair{"text", test::textLikeBytes(300000, 3)},
                                     {"a copy from a segment's end", copyFromASegmentsEnd()}}) {
        for (const Mode& mode : modes()) {
            for (const int level : {1, 5, 9}) {
                SCOPED_TRACE(std::string(what) + ", " + mode.name() + ", level " + std::to_string(level));
                PackOptions options;
                options.level = level;
                options.codedLiterals = mode.coded;
                options.dictionarySize = mode.dictionary;
                const Bytes whole = pack(mode.format, data, options);
                for (const size_t chunk : {size_t{1} << 20, size_t{1}, size_t{7}, size_t{65536}, size_t{0}}) {
                    PackerHandle packer;
                    ASSERT_EQ(createPacker(mode.format, options, packer), Status::Ok);
                    Bytes streamed;
                    Bytes room(4096);
                    size_t fed = 0;
                    size_t taken = 0;
                    for (int calls = 0; calls < 10'000'000; ++calls) {
                        const size_t piece = chunk != 0 ? chunk : 1 + random() % 5000;  // 0: random pieces
                        if (taken == fed) fed = std::min(data.size(), fed + piece);
                        const size_t roomSize = chunk == 1 ? 1 : 1 + random() % room.size();
                        const StreamStep step = packStream(*packer, data.data() + taken, fed - taken, room.data(),
                                                           roomSize, fed == data.size());
                        taken += step.consumed;
                        streamed.insert(streamed.end(), room.begin(), room.begin() + static_cast<long>(step.produced));
                        if (step.finished) break;
                    }
                    ASSERT_TRUE(streamed == whole) << "pieces of " << chunk;
                }
            }
        }
    }
}

// The packed bytes wait in a room of fixed size; incompressible input with
// coded literals packs to the most bytes a segment can give, and taken a
// byte at a time it keeps the room as full as it ever gets.
TEST(Pack, WaitingBytesFitTheirRoomWhenTakenAByteAtATime) {
    const Bytes data = test::randomBytes(400000, 9);
    for (const Codec format : {Codec::Dcl, Codec::Lzs}) {
        for (const int level : {1, 9}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + ", level " + std::to_string(level));
            PackOptions options;
            options.level = level;
            options.codedLiterals = true;
            const Bytes whole = pack(format, data, options);
            PackerHandle packer;
            ASSERT_EQ(createPacker(format, options, packer), Status::Ok);
            Bytes streamed;
            size_t taken = 0;
            uint8_t byte = 0;
            // A call yields at most one byte, so at least whole.size() calls are needed. The
            // factor of 4 leaves room for calls that only take input, and a packer that stalls
            // ends in a failed comparison instead of an endless loop.
            for (size_t calls = 0; calls < 4 * whole.size(); ++calls) {
                // All the input left is offered in each call, with the end already announced, so
                // the packer alone decides how much it takes.
                const StreamStep step = packStream(*packer, data.data() + taken, data.size() - taken, &byte, 1, true);
                ASSERT_EQ(step.status, Status::Ok);
                taken += step.consumed;
                if (step.produced == 1) streamed.push_back(byte);
                if (step.finished) break;
            }
            EXPECT_TRUE(streamed == whole);
        }
    }
}

TEST(Pack, IncompressibleInputStaysWithinTheBound) {
    for (const Mode& mode : modes()) {
        PackOptions options;
        options.codedLiterals = mode.coded;
        options.dictionarySize = mode.dictionary;
        const Bytes data = test::randomBytes(100000, 2);
        const size_t bound = mode.format == Codec::Dcl ? dclImplodeBound(data.size(), options)
                                                              : lzsPackBound(data.size());
        Bytes out(bound);
        const PackResult r = mode.format == Codec::Dcl
                                 ? dclImplode(data.data(), data.size(), out.data(), out.size(), options)
                                 : lzsPack(data.data(), data.size(), out.data(), out.size(), options);
        EXPECT_EQ(r.status, Status::Ok) << mode.name();
        // One byte short of what it needs: the packer says so.
        Bytes small(r.produced - 1);
        const PackResult cut = mode.format == Codec::Dcl
                                   ? dclImplode(data.data(), data.size(), small.data(), small.size(), options)
                                   : lzsPack(data.data(), data.size(), small.data(), small.size(), options);
        // A buffer that is too small must be reported, never passed off as Ok with a stream that
        // is cut short.
        EXPECT_EQ(cut.status, Status::OutputOverflow) << mode.name();
    }
}

// The bounds are exact to the bit up to the largest size whose bound a
// buffer can hold (PTRDIFF_MAX bytes), and 0 past it, on 32-bit and 64-bit
// systems alike.
TEST(Pack, BoundsNeverWrap) {
    // Wide enough for every bound in bits: 64 bits over a 32-bit size_t.
#if defined(__SIZEOF_INT128__)
    using Wide = unsigned __int128;
#else
    using Wide = uint64_t;
    // With a 64-bit size_t, PTRDIFF_MAX * 8 needs 66 bits, so uint64_t can stand in only where
    // size_t has 32 bits or fewer.
    static_assert(sizeof(size_t) <= 4, "no integer wide enough for the reference bounds");
#endif
    // Describes the largest packed size: headerBytes, then bitsEach for each input byte, then
    // extraBits once. 9 is the flag bit and a plain byte, 14 the flag bit and a code of up to 13
    // bits. The 9 extra bits of LZS are its end marker, two 1 bits and seven 0 bits.
    struct Form {
        const char* name;
        unsigned bitsEach, extraBits, headerBytes;
        size_t (*bound)(size_t);
    };
    const Form forms[] = {
        {"lzs", 9, 9, 0, [](size_t n) { return lzsPackBound(n); }},
        {"dcl plain", 9, 16, 2, [](size_t n) { return dclImplodeBound(n, PackOptions{}); }},
        {"dcl coded", 14, 16, 2,
         [](size_t n) {
             PackOptions coded;
             coded.codedLiterals = true;
             return dclImplodeBound(n, coded);
         }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        constexpr Wide kLimit = PTRDIFF_MAX;
        // Solves headerBytes + (n * bitsEach + extraBits) / 8, rounded up, <= kLimit for the
        // largest n. The division here rounds down, so one byte more is over the limit, which the
        // check of largest + 1 below relies on.
        const Wide largest = ((kLimit - form.headerBytes) * 8 - form.extraBits) / form.bitsEach;
        ASSERT_LT(largest, kLimit);
        // The two divided sizes sit where arithmetic in size_t would wrap: SIZE_MAX / 14 + 1 is
        // the first size whose product with 14 no longer fits, and at SIZE_MAX / 9 the product
        // with 9 still fits but adding 9 extra bits does not.
        const size_t sizes[] = {0, 1, 7, 8, 9, 480u << 20, SIZE_MAX / 9, SIZE_MAX / 14 + 1, static_cast<size_t>(largest)};
        for (const size_t size : sizes) {
            const Wide exact = form.headerBytes + (Wide{size} * form.bitsEach + form.extraBits + 7) / 8;
            EXPECT_EQ(Wide{form.bound(size)}, exact <= kLimit ? exact : 0) << static_cast<uint64_t>(size);
        }
        EXPECT_EQ(form.bound(static_cast<size_t>(largest) + 1), 0u);
        EXPECT_EQ(form.bound(SIZE_MAX / 2), 0u);
        EXPECT_EQ(form.bound(SIZE_MAX), 0u);
    }
    // A fixed number, independent of the formula above: 503316480 * 9 is 4529848320 bits, already
    // more than 32 bits can hold, and with the 9 extra bits, rounded up, it makes 566231042 bytes.
    EXPECT_EQ(lzsPackBound(480u << 20), 566231042u);
}

TEST(Pack, RefusedOptions) {
    uint8_t out[64];
    const uint8_t in[4] = {1, 2, 3, 4};
    PackOptions options;
    options.level = 10;
    EXPECT_EQ(lzsPack(in, 4, out, 64, options).status, Status::InvalidArgument);
    options.level = 0;
    EXPECT_EQ(dclImplode(in, 4, out, 64, options).status, Status::InvalidArgument);
    // The level is valid again, so the dictionary size is the one thing left to refuse. The
    // options keep 8192 to the end, which is why createPacker has to refuse them too.
    options.level = 5;
    options.dictionarySize = 8192;
    EXPECT_EQ(dclImplode(in, 4, out, 64, options).status, Status::InvalidArgument);
    EXPECT_EQ(lzsPack(nullptr, 4, out, 64).status, Status::InvalidArgument);
    PackerHandle packer;
    EXPECT_EQ(createPacker(Codec::Dcl, options, packer), Status::InvalidArgument);
}

// Streams that pin the format's corners: the longest and shortest copies,
// distances at the dictionary's edge, and 2-byte copies.
TEST(Pack, CornersOfTheFormat) {
    // 'a' then 600 more: copies of 518 (the longest) at distance 1.
    Bytes run(601, 'a');
    PackOptions options;
    options.level = 9;
    Bytes packed = pack(Codec::Dcl, run, options);
    // After one literal 600 bytes remain, more than a single copy can stand for; 518 + 82 would
    // cover them.
    EXPECT_EQ(checkDclStream(packed, false, 6), run.size());
    // A block repeated exactly at the dictionary's reach, 4096 bytes back,
    // and a pair repeated 256 bytes back: both copies just within reach.
    Bytes edge = test::randomBytes(4096, 8);
    const Bytes head(edge.begin(), edge.begin() + 40);
    edge.insert(edge.end(), head.begin(), head.end());
    for (const uint32_t dictionary : {1024u, 4096u}) {
        options.dictionarySize = dictionary;
        packed = pack(Codec::Dcl, edge, options);
        Status status;
        size_t consumed = 0;
        EXPECT_EQ(unpack(Codec::Dcl, packed, edge.size(), status, consumed), edge);
        EXPECT_EQ(checkDclStream(packed, false, dictionary == 1024 ? 4 : 6), edge.size());
        // Within 4096 the 40 bytes are one copy; with 1024 they are literals.
        EXPECT_LT(packed.size(), dictionary == 4096 ? 2 + 4096 * 9 / 8 + 12 : 2 + 4136 * 9 / 8 + 4);
    }
    Bytes pairs = test::randomBytes(300, 4);
    // Index 300 repeats index 44 and 301 repeats 45, so the pair lies exactly 256 back, the
    // furthest a 2-byte DCL copy can reach. One step more would fail the distance check in
    // checkDclStream if it were packed as such a copy.
    pairs.push_back(pairs[44]);
    pairs.push_back(pairs[45]);  // a pair 256 bytes back
    options.dictionarySize = 4096;
    packed = pack(Codec::Dcl, pairs, options);
    EXPECT_EQ(checkDclStream(packed, false, 6), pairs.size());
    EXPECT_EQ(checkLzsStream(pack(Codec::Lzs, pairs, options)), pairs.size());
}

}  // namespace
}  // namespace ploxen::core
