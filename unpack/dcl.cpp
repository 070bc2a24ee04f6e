#include "unpack/dcl.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "unpack/copy_back.h"
#include "unpack/dcl_walk.h"

// GCC 12's AVX-512 intrinsics start some results from an undefined vector,
// which its own uninitialized-use warnings then flag inside the headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace ploxen {

// The walk over a table for one peek: rows in table order, shortest codes
// first, each compared with the peek masked to the row's code length. The
// first row that matches is the only one, as each table is a prefix code.
// Returns nullptr when the walk reaches the terminator.
const DclCodeEntry* dclMatchOneByOne(DclCodeTable row, uint32_t peek) {
    while (row->codeLength != kDclTerminatorLength) {
        const uint8_t length = row->codeLength;
        const uint32_t masked = peek & ((1u << length) - 1);
        for (; row->codeLength == length; ++row)
            if (row->code == masked) return row;
    }
    return nullptr;
}

#if defined(__x86_64__)
static_assert(sizeof(DclCodeEntry) == 8 && offsetof(DclCodeEntry, codeLength) == 4,
              "a row must fill one 64-bit lane: code in bits 0-31, length in bits 32-39");

// The hits of eight rows: each 64-bit lane holds one row and gets the mask of
// that row's code length; bit i is set when row i matches the peek or is a
// terminator.
__attribute__((target("avx512f"))) inline unsigned eightRowHits(DclCodeTable row, __m512i peekLanes) {
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i rows = _mm512_loadu_si512(row);
    const __m512i lengths = _mm512_and_si512(_mm512_srli_epi64(rows, 32), _mm512_set1_epi64(0xFF));
    const __m512i masks = _mm512_sub_epi64(_mm512_sllv_epi64(one, lengths), one);
    const __mmask8 hit =
        _mm512_cmpeq_epi64_mask(_mm512_and_si512(peekLanes, masks), _mm512_and_si512(rows, _mm512_set1_epi64(0xFFFFFFFF)));
    const __mmask8 end = _mm512_cmpeq_epi64_mask(lengths, _mm512_set1_epi64(kDclTerminatorLength));
    return static_cast<unsigned>(hit | end);
}

inline const DclCodeEntry* rowOrNone(const DclCodeEntry* row) {
    return row->codeLength == kDclTerminatorLength ? nullptr : row;
}

// The same walk, eight rows per step: the first lane in table order that
// matches, or holds the terminator, ends it.
__attribute__((target("avx512f"))) const DclCodeEntry* dclMatchEightAtOnce(DclCodeTable row, uint32_t peek) {
    const __m512i peekLanes = _mm512_set1_epi64(peek);
    for (;; row += 8) {
        const unsigned hits = eightRowHits(row, peekLanes);
        if (hits != 0) return rowOrNone(row + __builtin_ctz(hits));
    }
}

// For short tables: the first 8 * Groups rows are all compared before the
// first match is taken, which spares the mispredicted early exits; past them
// the walk goes on eight rows per step.
template <int Groups>
__attribute__((target("avx512f"))) inline const DclCodeEntry* matchRowsAhead(DclCodeTable row, uint32_t peek) {
    static_assert(Groups >= 1 && Groups <= 8);
    const __m512i peekLanes = _mm512_set1_epi64(peek);
    uint64_t hits = 0;
    for (int group = 0; group < Groups; ++group)
        hits |= uint64_t{eightRowHits(row + 8 * group, peekLanes)} << (8 * group);
    if (hits != 0) return rowOrNone(row + __builtin_ctzll(hits));
    return dclMatchEightAtOnce(row + 8 * Groups, peek);
}

__attribute__((target("avx512f"))) const DclCodeEntry* dclMatchSixteenAhead(DclCodeTable row, uint32_t peek) {
    return matchRowsAhead<2>(row, peek);
}

__attribute__((target("avx512f"))) const DclCodeEntry* dclMatchSixtyFourAhead(DclCodeTable row, uint32_t peek) {
    return matchRowsAhead<8>(row, peek);
}

bool dclCanMatchEightAtOnce() { return __builtin_cpu_supports("avx512f"); }
#else
const DclCodeEntry* dclMatchEightAtOnce(DclCodeTable row, uint32_t peek) { return dclMatchOneByOne(row, peek); }
const DclCodeEntry* dclMatchSixteenAhead(DclCodeTable row, uint32_t peek) { return dclMatchOneByOne(row, peek); }
const DclCodeEntry* dclMatchSixtyFourAhead(DclCodeTable row, uint32_t peek) { return dclMatchOneByOne(row, peek); }
bool dclCanMatchEightAtOnce() { return false; }
#endif

namespace {

constexpr uint32_t kEndOfStreamLength = 519;

// The largest number of low distance bits that the reader and the distance
// arithmetic take.
constexpr int32_t kMaxDictionaryBits = 25;

// The stream from the bit position on, its next bit in bit 0. At least 57
// bits are the stream's; bytes beyond it read as 0.
inline uint64_t window(const uint8_t* start, uint64_t size, uint64_t bitPosition) {
    const uint64_t index = bitPosition >> 3;
    uint64_t word = 0;
    if (index + 8 <= size) {
        std::memcpy(&word, start + index, 8);  // little-endian machines only
    } else {
        for (uint64_t k = 0; k < 8 && index + k < size; ++k) word |= uint64_t{start[index + k]} << (8 * k);
    }
    return word >> (bitPosition & 7);
}

inline uint32_t lowBits(uint64_t bits, int n) { return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1)); }

using RowMatcher = const DclCodeEntry* (*)(DclCodeTable, uint32_t);

// The walk used for each of the three tables.
struct OneByOneWalks {
    static const DclCodeEntry* literal(DclCodeTable t, uint32_t peek) { return dclMatchOneByOne(t, peek); }
    static const DclCodeEntry* length(DclCodeTable t, uint32_t peek) { return dclMatchOneByOne(t, peek); }
    static const DclCodeEntry* distance(DclCodeTable t, uint32_t peek) { return dclMatchOneByOne(t, peek); }
};

struct WideWalks {
    static const DclCodeEntry* literal(DclCodeTable t, uint32_t peek) { return dclMatchEightAtOnce(t, peek); }
    static const DclCodeEntry* length(DclCodeTable t, uint32_t peek) { return dclMatchSixteenAhead(t, peek); }
    static const DclCodeEntry* distance(DclCodeTable t, uint32_t peek) { return dclMatchSixtyFourAhead(t, peek); }
};

RowMatcher chooseMatcher() { return dclCanMatchEightAtOnce() ? dclMatchEightAtOnce : dclMatchOneByOne; }

void report(const char* message) { std::printf("PKWDCLUnp: %s\n", message); }

// Decodes the items; the loop takes one window per item (a copy needs at
// most 1 + 7 + 8 + 8 + 25 = 49 bits, within the 57 a window holds).
template <typename Walks>
uint8_t* explodeItems(DclState& state, int32_t literalMode, int32_t dictionaryBits, uint8_t* output,
                      uint8_t* const outputEnd) {
    const bool dictionaryUsable = dictionaryBits >= 0 && dictionaryBits <= kMaxDictionaryBits;
    const uint64_t bitLimit = state.streamSize * 8;
    uint8_t* cursor = output;
    for (;;) {
        const uint64_t bits = window(state.streamStart, state.streamSize, state.bitPosition);
        if ((bits & 1) == 0) {  // literal
            uint8_t literal;
            if (literalMode == 0) {
                literal = static_cast<uint8_t>(bits >> 1);
                state.bitPosition += 9;
            } else {
                const DclCodeEntry* row = Walks::literal(dclLiteralTable(), lowBits(bits >> 1, kDclLiteralPeek));
                if (row == nullptr) {
                    report("Unknown literal");
                    break;
                }
                literal = static_cast<uint8_t>(row->value);
                state.bitPosition += 1 + row->codeLength;
            }
            if (state.bitPosition > bitLimit) {
                report("Unexpected end of packed data");
                break;
            }
            if (cursor == outputEnd) {
                report("Output overflow");
                break;
            }
            *cursor++ = literal;
            continue;
        }
        const DclCodeEntry* lengthRow = Walks::length(dclLengthTable(), lowBits(bits >> 1, kDclLengthPeek));
        if (lengthRow == nullptr) {
            report("Unknown lenght code");
            break;
        }
        int used = 1 + lengthRow->codeLength;
        const int extra = dclExtraBits(lengthRow->value);
        uint32_t length = dclBaseLength(lengthRow->value) + lowBits(bits >> used, extra);
        used += extra;
        if (length == kEndOfStreamLength) break;
        const DclCodeEntry* distanceRow = Walks::distance(dclDistanceTable(), lowBits(bits >> used, kDclDistancePeek));
        if (distanceRow == nullptr) {
            report("Unknown distance code");
            break;
        }
        used += distanceRow->codeLength;
        int32_t low = 2;
        if (length != 2) {
            if (!dictionaryUsable) {
                report("Dictionary size out of range");
                break;
            }
            low = dictionaryBits;
        }
        const uint32_t distance = ((uint32_t{distanceRow->value} << low) | lowBits(bits >> used, low)) + 1;
        state.bitPosition += static_cast<uint64_t>(used + low);
        if (state.bitPosition > bitLimit) {
            report("Unexpected end of packed data");
            break;
        }
        if (distance > static_cast<uint64_t>(cursor - output)) {
            report("Dictionary underflow");
            break;
        }
        const uint64_t room = static_cast<uint64_t>(outputEnd - cursor);
        const bool overflow = length > room;
        if (overflow) length = static_cast<uint32_t>(room);
        copyBack(cursor, distance, length, outputEnd);
        cursor += length;
        if (overflow) {
            report("Output overflow");
            break;
        }
    }
    return cursor;
}

// The item loop built for the wide walk, with the walk inlined into it.
// (Elsewhere than x86-64 the wide walks are the one-by-one walk.)
#if defined(__x86_64__)
__attribute__((target("avx512f"), flatten))
#endif
uint8_t* explodeWithWideWalk(DclState& state, int32_t literalMode, int32_t dictionaryBits, uint8_t* output,
                             uint8_t* const outputEnd) {
    return explodeItems<WideWalks>(state, literalMode, dictionaryBits, output, outputEnd);
}

}  // namespace

uint32_t dclReadBits(const uint8_t* start, uint64_t size, int32_t n, uint64_t& bitPosition) {
    if (n <= 0) return 0;
    if (n > 32) n = 32;
    const uint32_t bits = lowBits(window(start, size, bitPosition), n);
    bitPosition += static_cast<uint64_t>(n);
    return bits;
}

uint32_t dclPeekBits(const uint8_t* start, uint64_t size, int32_t n, const uint64_t& bitPosition) {
    uint64_t copy = bitPosition;
    return dclReadBits(start, size, n, copy);
}

int32_t dclLookup(DclState& state, DclCodeTable table, int peekWidth) {
    const uint32_t peek = dclPeekBits(state.streamStart, state.streamSize, peekWidth, state.bitPosition);
    const DclCodeEntry* row = chooseMatcher()(table, peek);
    if (row == nullptr) return -1;
    state.bitPosition += row->codeLength;
    return row->value;
}

uint32_t dclExplode(const uint8_t* packed, uint32_t packedSize, uint8_t* output, uint32_t outputSize) {
    // A header byte the packed bytes do not hold reads as 0.
    const int32_t literalMode = static_cast<int8_t>(packedSize > 0 ? packed[0] : 0);
    const int32_t dictionaryBits = static_cast<int8_t>(packedSize > 1 ? packed[1] : 0);
    if (literalMode > 1) report("Strange flexflag");
    if (dictionaryBits < 4 || dictionaryBits > 6) report("Strange dictionary size");

    DclState state;
    state.streamStart = packed + (packedSize > 2 ? 2 : packedSize);
    state.streamSize = packedSize > 2 ? packedSize - 2 : 0;
    state.bitPosition = 0;
    uint8_t* const outputEnd = output + outputSize;
    const uint8_t* const cursor = dclCanMatchEightAtOnce()
                                      ? explodeWithWideWalk(state, literalMode, dictionaryBits, output, outputEnd)
                                      : explodeItems<OneByOneWalks>(state, literalMode, dictionaryBits, output, outputEnd);
    return static_cast<uint32_t>(cursor - output);
}

}  // namespace ploxen
