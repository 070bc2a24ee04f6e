// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Little-endian reads, in one place. Every multi-byte field of the map, the
// volume entry headers and the type headers is stored low byte first; the
// bit readers load eight stream bytes at once as one 64-bit word, put in the
// order they need whatever the machine's own byte order. Near the end of a
// stream, the bytes it does not hold read as 0.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace ploxen::core {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the bit readers handle little- and big-endian machines only");

inline uint16_t readLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t readLe24(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16);
}

inline uint32_t readLe32(const uint8_t* p) {
    return readLe24(p) | (static_cast<uint32_t>(p[3]) << 24);
}

// The eight bytes at `p`, all of which the caller holds, as a word whose
// lowest byte is the first; and the same word stored back.
inline uint64_t loadWordLe(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

inline void storeWordLe(uint8_t* p, uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(p, &word, 8);
}

// The eight bytes from `index` on as a word whose lowest byte is the first.
inline uint64_t loadLittleEndian(const uint8_t* start, uint64_t size, uint64_t index) {
    uint64_t word = 0;
    if (index + 8 <= size) {
        word = loadWordLe(start + index);
    } else {
        for (uint64_t k = 0; k < 8 && index + k < size; ++k) word |= uint64_t{start[index + k]} << (8 * k);
    }
    return word;
}

// The eight bytes from `index` on as a word whose highest byte is the first.
inline uint64_t loadBigEndian(const uint8_t* start, uint64_t size, uint64_t index) {
    uint64_t word = 0;
    if (index + 8 <= size) {
        std::memcpy(&word, start + index, 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    } else {
        for (uint64_t k = 0; k < 8 && index + k < size; ++k) word |= uint64_t{start[index + k]} << (56 - 8 * k);
    }
    return word;
}

}  // namespace ploxen::core
