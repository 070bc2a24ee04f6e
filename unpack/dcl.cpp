#include "unpack/dcl.h"

#include <cstdio>
#include <cstring>

#include "unpack/copy_back.h"

namespace ploxen {
namespace {

constexpr uint32_t kEndOfStreamLength = 519;

// The 64 bits from byte `index` on, first byte in the low bits. Bytes beyond
// the string read as 0.
inline uint64_t fetchLittleEndian64(const uint8_t* start, uint64_t size, uint64_t index) {
    if (index + 8 <= size) {
        uint64_t word;
        std::memcpy(&word, start + index, 8);
        return word;  // the build targets little-endian machines only
    }
    uint64_t word = 0;
    for (uint64_t k = 0; k < 8 && index + k < size; ++k) word |= uint64_t{start[index + k]} << (8 * k);
    return word;
}

inline uint32_t peek(const DclState& state, int n) {
    const uint64_t word =
        fetchLittleEndian64(state.streamStart, state.streamSize, state.bitPosition >> 3) >> (state.bitPosition & 7);
    return static_cast<uint32_t>(word & ((uint64_t{1} << n) - 1));
}

inline uint32_t read(DclState& state, int n) {
    const uint32_t bits = peek(state, n);
    state.bitPosition += static_cast<uint64_t>(n);
    return bits;
}

inline int32_t lookup(DclState& state, DclCodeTable row, int peekWidth) {
    const uint32_t bits = peek(state, peekWidth);
    while (row->codeLength != kDclTerminatorLength) {
        const uint8_t length = row->codeLength;
        const uint32_t masked = bits & ((1u << length) - 1);
        for (; row->codeLength == length; ++row) {
            if (row->code == masked) {
                state.bitPosition += length;
                return row->value;
            }
        }
    }
    return -1;
}

// The largest number of low distance bits that the reader and the distance
// arithmetic take.
constexpr int32_t kMaxDictionaryBits = 25;

}  // namespace

uint32_t dclReadBits(const uint8_t* start, uint64_t size, int32_t n, uint64_t& bitPosition) {
    if (n <= 0) return 0;
    if (n > 32) n = 32;
    DclState state{start, bitPosition, size};
    const uint32_t bits = read(state, n);
    bitPosition = state.bitPosition;
    return bits;
}

uint32_t dclPeekBits(const uint8_t* start, uint64_t size, int32_t n, const uint64_t& bitPosition) {
    uint64_t copy = bitPosition;
    return dclReadBits(start, size, n, copy);
}

int32_t dclLookup(DclState& state, DclCodeTable table, int peekWidth) { return lookup(state, table, peekWidth); }

uint32_t dclExplode(const uint8_t* packed, uint32_t packedSize, uint8_t* output, uint32_t outputSize) {
    const int32_t literalMode = static_cast<int8_t>(packedSize > 0 ? packed[0] : 0);
    const int32_t dictionaryBits = static_cast<int8_t>(packedSize > 1 ? packed[1] : 0);
    if (literalMode > 1) std::printf("PKWDCLUnp: Strange flexflag\n");
    if (dictionaryBits < 4 || dictionaryBits > 6) std::printf("PKWDCLUnp: Strange dictionary size\n");
    const bool dictionaryUsable = dictionaryBits >= 0 && dictionaryBits <= kMaxDictionaryBits;

    DclState state;
    state.streamStart = packed + (packedSize > 2 ? 2 : packedSize);
    state.streamSize = packedSize > 2 ? packedSize - 2 : 0;
    state.bitPosition = 0;
    const uint64_t bitLimit = state.streamSize * 8;
    const DclCodeTable literals = dclLiteralTable();
    const DclCodeTable lengths = dclLengthTable();
    const DclCodeTable distances = dclDistanceTable();
    uint8_t* cursor = output;
    uint8_t* const outputEnd = output + outputSize;

    for (;;) {
        if (read(state, 1) == 0) {
            uint32_t literal;
            if (literalMode == 0) {
                literal = read(state, 8);
            } else {
                const int32_t value = lookup(state, literals, kDclLiteralPeek);
                if (value < 0) {
                    std::printf("PKWDCLUnp: Unknown literal\n");
                    break;
                }
                literal = static_cast<uint32_t>(value);
            }
            if (state.bitPosition > bitLimit) {
                std::printf("PKWDCLUnp: Unexpected end of packed data\n");
                break;
            }
            if (cursor == outputEnd) {
                std::printf("PKWDCLUnp: Output overflow\n");
                break;
            }
            *cursor++ = static_cast<uint8_t>(literal);
            continue;
        }
        const int32_t lengthValue = lookup(state, lengths, kDclLengthPeek);
        if (lengthValue < 0) {
            std::printf("PKWDCLUnp: Unknown lenght code\n");
            break;
        }
        uint32_t length = dclBaseLength(lengthValue) + read(state, dclExtraBits(lengthValue));
        if (length == kEndOfStreamLength) break;
        const int32_t high = lookup(state, distances, kDclDistancePeek);
        if (high < 0) {
            std::printf("PKWDCLUnp: Unknown distance code\n");
            break;
        }
        int32_t lowBits = 2;
        if (length != 2) {
            if (!dictionaryUsable) {
                std::printf("PKWDCLUnp: Dictionary size out of range\n");
                break;
            }
            lowBits = dictionaryBits;
        }
        const uint32_t distance = ((static_cast<uint32_t>(high) << lowBits) | read(state, lowBits)) + 1;
        if (state.bitPosition > bitLimit) {
            std::printf("PKWDCLUnp: Unexpected end of packed data\n");
            break;
        }
        if (distance > static_cast<uint64_t>(cursor - output)) {
            std::printf("PKWDCLUnp: Dictionary underflow\n");
            break;
        }
        const uint64_t room = static_cast<uint64_t>(outputEnd - cursor);
        const bool overflow = length > room;
        if (overflow) length = static_cast<uint32_t>(room);
        copyBack(cursor, distance, length, outputEnd);
        cursor += length;
        if (overflow) {
            std::printf("PKWDCLUnp: Output overflow\n");
            break;
        }
    }
    return static_cast<uint32_t>(cursor - output);
}

}  // namespace ploxen
