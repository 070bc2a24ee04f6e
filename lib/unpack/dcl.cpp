#include "unpack/dcl.h"

#include <algorithm>
#include <cstddef>

#include "common/buffers.h"
#include "unpack/dcl_walk.h"
#include "unpack/dcl_walk_forms.h"
#include "common/byte_order.h"

namespace ploxen::core {

const DclCodeEntry* dclMatchOneByOne(DclCodeTable row, uint32_t peek) {
    while (row->codeLength != kDclTerminatorLength) {
        const uint8_t length = row->codeLength;
        const uint32_t masked = peek & ((1u << length) - 1);
        for (; row->codeLength == length; ++row)
            if (row->code == masked) return row;
    }
    return nullptr;
}

namespace {

constexpr uint32_t kEndOfStreamLength = 519;

// The largest number of low distance bits that the reader and the distance
// arithmetic take.
constexpr int32_t kMaxDictionaryBits = 25;

// The stream from the bit position on, its next bit in bit 0. At least 57
// bits are the stream's; bytes beyond it read as 0.
inline uint64_t window(const uint8_t* start, uint64_t size, uint64_t bitPosition) {
    return loadLittleEndian(start, size, bitPosition >> 3) >> (bitPosition & 7);
}

inline uint32_t lowBits(uint64_t bits, int n) { return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1)); }

// The walk used for each of the three tables, per form. The vector forms
// walk the literal table eight rows per step, and compare every row of the
// length table (16 rows) and of the distance table (64 rows) before they
// take the first match.
struct OneByOneWalks {
    static const DclCodeEntry* literal(DclCodeTable t, uint32_t peek) { return dclMatchOneByOne(t, peek); }
    static const DclCodeEntry* length(DclCodeTable t, uint32_t peek) { return dclMatchOneByOne(t, peek); }
    static const DclCodeEntry* distance(DclCodeTable t, uint32_t peek) { return dclMatchOneByOne(t, peek); }
};

#if defined(PLOXEN_WALK_X86)
#define PLOXEN_AVX2 __attribute__((target("avx2")))
#define PLOXEN_AVX512 __attribute__((target("avx512f")))

struct Avx2Walks {
    PLOXEN_AVX2 static const DclCodeEntry* literal(DclCodeTable t, uint32_t peek) { return walk::avx2Walk<1>(t, peek); }
    PLOXEN_AVX2 static const DclCodeEntry* length(DclCodeTable t, uint32_t peek) { return walk::avx2Walk<2>(t, peek); }
    PLOXEN_AVX2 static const DclCodeEntry* distance(DclCodeTable t, uint32_t peek) { return walk::avx2Walk<8>(t, peek); }
};

struct Avx512Walks {
    PLOXEN_AVX512 static const DclCodeEntry* literal(DclCodeTable t, uint32_t peek) { return walk::avx512Walk<1>(t, peek); }
    PLOXEN_AVX512 static const DclCodeEntry* length(DclCodeTable t, uint32_t peek) { return walk::avx512Walk<2>(t, peek); }
    PLOXEN_AVX512 static const DclCodeEntry* distance(DclCodeTable t, uint32_t peek) { return walk::avx512Walk<8>(t, peek); }
};
#elif defined(PLOXEN_WALK_NEON)
struct NeonWalks {
    static const DclCodeEntry* literal(DclCodeTable t, uint32_t peek) { return walk::neonWalk<1>(t, peek); }
    static const DclCodeEntry* length(DclCodeTable t, uint32_t peek) { return walk::neonWalk<2>(t, peek); }
    static const DclCodeEntry* distance(DclCodeTable t, uint32_t peek) { return walk::neonWalk<8>(t, peek); }
};
#endif

// Decodes the items; the loop takes one window per item (a copy needs at
// most 1 + 7 + 8 + 8 + 25 = 49 bits, within the 57 a window holds). A
// streaming run also pauses before an item that may need bits not yet
// given, or room the output window does not have.
template <typename Walks, bool Streaming>
void explodeItems(DclState& caller, DclRun& run) {
    // Locals the output's byte stores cannot alias, so they stay in registers.
    DclState state = caller;
    const int32_t literalMode = run.literalMode;
    const int32_t dictionaryBits = run.dictionaryBits;
    const bool dictionaryUsable = dictionaryBits >= 0 && dictionaryBits <= kMaxDictionaryBits;
    const uint64_t bitLimit = state.streamSize * 8;
    uint8_t* const historyStart = run.historyStart;
    uint8_t* const outputEnd = run.outputEnd;
    const uint64_t pauseBits = run.pauseBits;
    const uint8_t* const pauseCursor = run.pauseCursor;
    uint8_t* cursor = run.cursor;
    for (;;) {
        if constexpr (Streaming) {
            if (pausesBefore(state.bitPosition, cursor, pauseBits, pauseCursor)) {
                run.paused = true;
                break;
            }
        }
        const uint64_t bits = window(state.streamStart, state.streamSize, state.bitPosition);
        if ((bits & 1) == 0) {  // literal
            uint8_t literal;
            if (literalMode == 0) {
                literal = static_cast<uint8_t>(bits >> 1);
                state.bitPosition += 9;
            } else {
                const DclCodeEntry* row = Walks::literal(dclLiteralTable(), lowBits(bits >> 1, kDclLiteralPeek));
                if (row == nullptr) {
                    run.status = Status::UnknownLiteral;
                    break;
                }
                literal = static_cast<uint8_t>(row->value);
                state.bitPosition += 1 + row->codeLength;
            }
            const Status fault = putLiteral(cursor, outputEnd, state.bitPosition, bitLimit, literal);
            if (fault != Status::Ok) {
                run.status = fault;
                break;
            }
            continue;
        }
        const DclCodeEntry* lengthRow = Walks::length(dclLengthTable(), lowBits(bits >> 1, kDclLengthPeek));
        if (lengthRow == nullptr) {
            run.status = Status::UnknownLength;
            break;
        }
        int used = 1 + lengthRow->codeLength;
        const int extra = dclExtraBits(lengthRow->value);
        uint32_t length = dclBaseLength(lengthRow->value) + lowBits(bits >> used, extra);
        used += extra;
        if (length == kEndOfStreamLength) {
            state.bitPosition += static_cast<uint64_t>(used);
            run.ended = true;
            break;
        }
        const DclCodeEntry* distanceRow = Walks::distance(dclDistanceTable(), lowBits(bits >> used, kDclDistancePeek));
        if (distanceRow == nullptr) {
            run.status = Status::UnknownDistance;
            break;
        }
        used += distanceRow->codeLength;
        int32_t low = 2;
        if (length != 2) {
            if (!dictionaryUsable) {
                run.status = Status::DictionarySizeOutOfRange;
                break;
            }
            low = dictionaryBits;
        }
        const uint32_t distance = ((uint32_t{distanceRow->value} << low) | lowBits(bits >> used, low)) + 1;
        state.bitPosition += static_cast<uint64_t>(used + low);
        const Status fault =
            putCopy<false>(cursor, historyStart, outputEnd, state.bitPosition, bitLimit, distance, length);
        if (fault != Status::Ok) {
            run.status = fault;
            break;
        }
    }
    run.cursor = cursor;
    caller = state;
}

// The item loop built for each walk, whole and streaming, with the walk
// inlined into it and the loop compiled for the walk's instruction set.
#if defined(PLOXEN_WALK_X86)
template <bool Streaming>
PLOXEN_AVX2 __attribute__((flatten)) void explodeAvx2(DclState& state, DclRun& run) {
    explodeItems<Avx2Walks, Streaming>(state, run);
}

template <bool Streaming>
PLOXEN_AVX512 __attribute__((flatten)) void explodeAvx512(DclState& state, DclRun& run) {
    explodeItems<Avx512Walks, Streaming>(state, run);
}
#endif

template <bool Streaming>
DclItemLoop itemLoop(DclWalk walk) {
    switch (walk) {
#if defined(PLOXEN_WALK_X86)
    case DclWalk::Avx2: return explodeAvx2<Streaming>;
    case DclWalk::Avx512: return explodeAvx512<Streaming>;
#elif defined(PLOXEN_WALK_NEON)
    case DclWalk::Neon: return explodeItems<NeonWalks, Streaming>;
#endif
    default: return explodeItems<OneByOneWalks, Streaming>;
    }
}

// One walk of a form, picked by how many rows it compares ahead.
template <typename Walks>
const DclCodeEntry* matchWith(DclCodeTable table, uint32_t peek, int rowsAhead) {
    if (rowsAhead >= 64) return Walks::distance(table, peek);
    if (rowsAhead >= 16) return Walks::length(table, peek);
    return Walks::literal(table, peek);
}

// The widest form the processor has; a build holds either the x86-64 forms
// or NEON.
DclWalk detectBestWalk() {
    for (const DclWalk walk : {DclWalk::Avx512, DclWalk::Neon, DclWalk::Avx2})
        if (dclWalkAvailable(walk)) return walk;
    return DclWalk::OneByOne;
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
    const DclCodeEntry* row = dclMatchWith(dclBestWalk(), table, peek, 0);
    if (row == nullptr) return -1;
    state.bitPosition += row->codeLength;
    return row->value;
}

const char* dclWalkName(DclWalk walk) {
    switch (walk) {
    case DclWalk::Avx2: return "avx2";
    case DclWalk::Avx512: return "avx512";
    case DclWalk::Neon: return "neon";
    default: return "one-by-one";
    }
}

bool dclWalkAvailable(DclWalk walk) {
    switch (walk) {
    case DclWalk::OneByOne: return true;
#if defined(PLOXEN_WALK_X86)
    case DclWalk::Avx2: return __builtin_cpu_supports("avx2");
    case DclWalk::Avx512: return __builtin_cpu_supports("avx512f");
#elif defined(PLOXEN_WALK_NEON)
    case DclWalk::Neon: return true;
#endif
    default: return false;
    }
}

DclWalk dclBestWalk() {
    static const DclWalk best = detectBestWalk();
    return best;
}

bool dclRowsAheadFit(DclCodeTable table, int rowsAhead) {
    if (rowsAhead <= 8) return true;  // one step of eight rows: the padding covers it
    int rows = 0;
    while (table[rows].codeLength != kDclTerminatorLength) ++rows;
    return rowsAhead <= rows + 1 + kDclTablePadding;
}

const DclCodeEntry* dclMatchWith(DclWalk walk, DclCodeTable table, uint32_t peek, int rowsAhead) {
    // A vector form loads `rowsAhead` rows at once; a table too short for
    // that would be read past its end, so it is walked one row at a time.
    if (!dclWalkAvailable(walk) || !dclRowsAheadFit(table, rowsAhead)) walk = DclWalk::OneByOne;
    switch (walk) {
#if defined(PLOXEN_WALK_X86)
    case DclWalk::Avx2: return matchWith<Avx2Walks>(table, peek, rowsAhead);
    case DclWalk::Avx512: return matchWith<Avx512Walks>(table, peek, rowsAhead);
#elif defined(PLOXEN_WALK_NEON)
    case DclWalk::Neon: return matchWith<NeonWalks>(table, peek, rowsAhead);
#endif
    default: return dclMatchOneByOne(table, peek);
    }
}

DclResult dclExplode(const uint8_t* packed, size_t packedSize, uint8_t* output, size_t outputSize) noexcept {
    return dclExplodeWith(dclBestWalk(), packed, packedSize, output, outputSize);
}

DclItemLoop dclItemLoop(DclWalk walk, bool streaming) {
    if (!dclWalkAvailable(walk)) walk = DclWalk::OneByOne;
    return streaming ? itemLoop<true>(walk) : itemLoop<false>(walk);
}

DclResult dclExplodeWith(DclWalk walk, const uint8_t* packed, size_t packedSize, uint8_t* output,
                         size_t outputSize) noexcept {
    DclResult result;
    if (!buffersUsable(packed, packedSize, output, outputSize)) {
        result.status = Status::InvalidArgument;
        return result;
    }
    // A header byte the packed bytes do not hold reads as 0.
    result.literalMode = static_cast<int8_t>(packedSize > 0 ? packed[0] : 0);
    result.dictionaryBits = static_cast<int8_t>(packedSize > 1 ? packed[1] : 0);

    const size_t header = packedSize > 2 ? 2 : packedSize;
    DclState state;
    state.streamStart = packed + header;
    state.streamSize = packedSize - header;
    state.bitPosition = 0;
    DclRun run;
    run.literalMode = result.literalMode;
    run.dictionaryBits = result.dictionaryBits;
    run.historyStart = output;
    run.cursor = output;
    run.outputEnd = output + outputSize;
    dclItemLoop(walk, false)(state, run);
    result.status = run.status;
    result.produced = static_cast<size_t>(run.cursor - output);
    result.consumed = header + static_cast<size_t>(std::min<uint64_t>(state.streamSize, (state.bitPosition + 7) / 8));
    return result;
}

}  // namespace ploxen::core
