// Eight stream bytes loaded at once as one 64-bit word, put in the order a
// bit reader needs whatever the machine's own byte order.
#pragma once

#include <bit>
#include <cstdint>

namespace ploxen {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the bit readers handle little- and big-endian machines only");

// The word whose lowest byte is the first byte in memory.
inline uint64_t fromLittleEndian(uint64_t loaded) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(loaded);
    return loaded;
}

// The word whose highest byte is the first byte in memory.
inline uint64_t fromBigEndian(uint64_t loaded) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(loaded);
    return loaded;
}

}  // namespace ploxen
