// Little-endian integer reads. Every multi-byte field of the map, the volume
// entry headers and the type headers is stored low byte first.
#pragma once

#include <cstdint>

namespace ploxen {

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

}  // namespace ploxen
