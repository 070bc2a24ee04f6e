#include "unpack/lzs.h"

#include <cstdio>
#include <cstring>

#include "unpack/copy_back.h"

namespace ploxen {
namespace {

// The 64 bits that start at byte `index`, first byte in the top bits. Bytes
// beyond the input read as 0.
inline uint64_t fetchBigEndian64(const LzsState& state, uint64_t index) {
    if (index + 8 <= state.inputSize) {
        uint64_t word;
        std::memcpy(&word, state.inputStart + index, 8);
        return __builtin_bswap64(word);
    }
    uint64_t word = 0;
    for (uint64_t k = 0; k < 8; ++k) {
        const uint64_t byte = index + k < state.inputSize ? state.inputStart[index + k] : 0;
        word |= byte << (56 - 8 * k);
    }
    return word;
}

inline uint32_t peekBits(const LzsState& state, int n) {
    const uint64_t word = fetchBigEndian64(state, state.bitPosition >> 3) << (state.bitPosition & 7);
    return static_cast<uint32_t>(word >> (64 - n));
}

inline uint32_t readBits(LzsState& state, int n) {
    const uint32_t bits = peekBits(state, n);
    state.bitPosition += static_cast<uint64_t>(n);
    return bits;
}

inline int32_t readLength(LzsState& state) {
    // 00, 01, 10 give 2 to 4; 11 00, 11 01, 11 10 give 5 to 7; 11 11 goes on
    // in 4-bit groups.
    const uint32_t first = readBits(state, 2);
    if (first != 3) return static_cast<int32_t>(2 + first);
    const uint32_t second = readBits(state, 2);
    if (second != 3) return static_cast<int32_t>(5 + second);
    int64_t length = 8;
    for (;;) {
        const uint32_t group = readBits(state, 4);
        length += group;
        if (group != 15) break;
        // Past the end of the packed bytes the groups read as 0, so this loop
        // always ends; the ceiling only keeps the sum in range.
        if (length > INT32_MAX) length = INT32_MAX;
    }
    return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

}  // namespace

uint32_t lzsReadBits(LzsState& state, int32_t n) {
    if (n <= 0) return 0;
    return readBits(state, n);
}

int32_t lzsReadLength(LzsState& state) { return readLength(state); }

uint32_t lzsUnpack(const uint8_t* packed, uint32_t packedSize, uint8_t* output, uint32_t outputSize) {
    LzsState state;
    state.inputStart = packed;
    state.inputSize = packedSize;
    state.outputCursor = output;
    const uint64_t bitLimit = uint64_t{packedSize} * 8;
    uint8_t* cursor = output;
    uint8_t* const outputEnd = output + outputSize;

    for (;;) {
        // A literal is 9 bits: 0 and the byte.
        const uint32_t head = peekBits(state, 9);
        if ((head & 0x100) == 0) {
            state.bitPosition += 9;
            if (state.bitPosition > bitLimit) {
                std::printf("LZSUnp: Unexpected end of packed data\n");
                break;
            }
            if (cursor == outputEnd) {
                std::printf("LZSUnp: Output overflow\n");
                break;
            }
            *cursor++ = static_cast<uint8_t>(head);
            continue;
        }
        state.bitPosition += 1;
        uint32_t offset;
        if (readBits(state, 1) == 1) {
            offset = readBits(state, 7);
            if (offset == 0) break;  // end marker
        } else {
            offset = readBits(state, 11);
        }
        uint32_t length = static_cast<uint32_t>(readLength(state));
        if (state.bitPosition > bitLimit) {
            std::printf("LZSUnp: Unexpected end of packed data\n");
            break;
        }
        if (offset > static_cast<uint64_t>(cursor - output)) {
            std::printf("LZSUnp: Dictionary underflow\n");
            break;
        }
        const uint64_t room = static_cast<uint64_t>(outputEnd - cursor);
        const bool overflow = length > room;
        if (overflow) length = static_cast<uint32_t>(room);
        if (offset == 0) {
            // No source: the bytes passed over are 0. (An empty output buffer
            // may have no address at all, hence the length test.)
            if (length != 0) std::memset(cursor, 0, length);
        } else {
            copyBack(cursor, offset, length, outputEnd);
        }
        cursor += length;
        if (overflow) {
            std::printf("LZSUnp: Output overflow\n");
            break;
        }
    }
    state.outputCursor = cursor;
    return static_cast<uint32_t>(state.outputCursor - output);
}

}  // namespace ploxen
