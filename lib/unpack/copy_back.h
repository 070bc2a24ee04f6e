// The back-reference copy shared by both decoders.
#pragma once

#include <cstdint>
#include <cstring>

namespace ploxen {

// Copies `length` bytes that start `distance` bytes before `cursor`, with the
// result of a front-to-back byte-by-byte copy: where the source overlaps the
// bytes being written, the copy repeats them (distance 1 repeats one byte,
// distance d a pattern of d bytes). The caller has checked that the source
// lies in the buffer and that `length` bytes fit before `outputEnd`.
//
// When there is slack before `outputEnd` the copy moves 8 bytes at a time and
// may write up to 7 bytes past the copy's end; those bytes lie inside the
// buffer and are overwritten by later output or never saved.
inline void copyBack(uint8_t* cursor, uint32_t distance, uint32_t length, const uint8_t* outputEnd) {
    const uint8_t* source = cursor - distance;
    if (distance >= 8 && static_cast<size_t>(outputEnd - cursor) >= size_t{length} + 8) {
        // Each 8-byte step reads bytes that are already final, as the source
        // stays at least 8 bytes behind the cursor.
        uint8_t* const stop = cursor + length;
        do {
            std::memcpy(cursor, source, 8);
            cursor += 8;
            source += 8;
        } while (cursor < stop);
        return;
    }
    if (distance >= length) {
        std::memcpy(cursor, source, length);
    } else if (distance == 1) {
        std::memset(cursor, *source, length);
    } else {
        for (uint32_t i = 0; i < length; ++i) cursor[i] = source[i];
    }
}

// The same for an LZS copy, whose distance may be 0: such a copy has no
// source, and its bytes are 0. (An empty output buffer may have no address
// at all, hence the length test.)
inline void copyBackOrZeros(uint8_t* cursor, uint32_t distance, uint32_t length, const uint8_t* outputEnd) {
    if (distance != 0)
        copyBack(cursor, distance, length, outputEnd);
    else if (length != 0)
        std::memset(cursor, 0, length);
}

}  // namespace ploxen
