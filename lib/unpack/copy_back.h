// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The back-reference copy shared by both decoders.
#pragma once

#include <cstdint>
#include <cstring>

namespace ploxen::core {

// Copies fewer than 8 bytes that do not overlap their source, as two
// overlapping fixed-size moves instead of a call for a variable length.
inline void copyShort(uint8_t* to, const uint8_t* from, uint32_t length) {
    if (length >= 4) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + length - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + length - 4, &tail, 4);
    } else if (length >= 2) {
        uint16_t head;
        uint16_t tail;
        std::memcpy(&head, from, 2);
        std::memcpy(&tail, from + length - 2, 2);
        std::memcpy(to, &head, 2);
        std::memcpy(to + length - 2, &tail, 2);
    } else if (length == 1) {
        *to = *from;
    }
}

// Copies `length` bytes that start `distance` bytes before `cursor`, with the
// result of a front-to-back byte-by-byte copy: where the source overlaps the
// bytes being written, the copy repeats them (distance 1 repeats one byte,
// distance d a pattern of d bytes). The caller has checked that the source
// lies in the buffer and that `length` bytes fit. Nothing past the copy's
// last byte is written, so a caller's bytes after the output stay as they were.
inline void copyBack(uint8_t* cursor, uint32_t distance, uint32_t length) {
    const uint8_t* source = cursor - distance;
    if (distance >= 8 && length >= 8) {
        // Each 8-byte step reads bytes that are already final, as the source
        // stays at least 8 bytes behind the cursor. The last step ends on the
        // copy's last byte, rewriting a few bytes with the values they hold.
        uint8_t* const last = cursor + length - 8;
        while (cursor < last) {
            std::memcpy(cursor, source, 8);
            cursor += 8;
            source += 8;
        }
        std::memcpy(last, last - distance, 8);
    } else if (distance >= length) {
        copyShort(cursor, source, length);  // here length < 8
    } else if (distance == 1) {
        std::memset(cursor, *source, length);
    } else {
        for (uint32_t i = 0; i < length; ++i) cursor[i] = source[i];
    }
}

// A copy whose source starts before `historyStart`, in the stream's bytes
// kept elsewhere that end at `earlierEnd` (the streaming decoder's window,
// while it writes straight into its caller's output): those bytes first,
// then the rest as copyBack takes it, from `historyStart` on. The caller
// has checked that the earlier bytes reach back far enough.
[[gnu::cold]] inline void copyAcross(uint8_t* cursor, const uint8_t* historyStart, const uint8_t* earlierEnd,
                                     uint32_t distance, uint32_t length) {
    const uint32_t before = distance - static_cast<uint32_t>(cursor - historyStart);
    const uint32_t fromEarlier = length < before ? length : before;
    std::memcpy(cursor, earlierEnd - before, fromEarlier);
    if (length > fromEarlier) copyBack(cursor + fromEarlier, distance, length - fromEarlier);
}

// For copyOverWords: per copy length up to 16, which bytes of the 16 that
// end on the copy's last byte are the copy's (0xFF) and which lie before it
// (0). Kept as bytes so that a word loaded from a row masks the same bytes
// whatever the machine's byte order.
struct CopyMasks {
    uint8_t rows[17][16];
};

constexpr CopyMasks makeCopyMasks() {
    CopyMasks masks{};
    for (int length = 0; length <= 16; ++length)
        for (int k = 16 - length; k < 16; ++k) masks.rows[length][k] = 0xFF;
    return masks;
}

inline constexpr CopyMasks kCopyMasks = makeCopyMasks();

// Copies at most 16 bytes whose source lies wholly before `cursor`
// (distance >= length) as two 8-byte stores that end on the copy's last
// byte, with no branch on the length: the stores' bytes before the cursor
// are written back with the values they hold. A short copy's length is
// hard to predict, and a branch per size class cost more than the masking.
// The caller has checked that the copy fits the buffer and that the 16
// bytes that end on its source's last byte lie in it (and so do the 16 that
// end on the copy's last byte).
inline void copyOverWords(uint8_t* cursor, uint32_t distance, uint32_t length) {
    uint8_t* const to = cursor + length - 16;
    const uint8_t* const from = to - distance;
    // All four words are loaded before either is stored: a source that
    // starts fewer than 16 bytes back overlaps the words written.
    uint64_t kept0, kept1, taken0, taken1, mask0, mask1;
    std::memcpy(&kept0, to, 8);
    std::memcpy(&kept1, to + 8, 8);
    std::memcpy(&taken0, from, 8);
    std::memcpy(&taken1, from + 8, 8);
    std::memcpy(&mask0, kCopyMasks.rows[length], 8);
    std::memcpy(&mask1, kCopyMasks.rows[length] + 8, 8);
    kept0 = (kept0 & ~mask0) | (taken0 & mask0);
    kept1 = (kept1 & ~mask1) | (taken1 & mask1);
    std::memcpy(to, &kept0, 8);
    std::memcpy(to + 8, &kept1, 8);
}

// The same for an LZS copy, whose distance may be 0: such a copy has no
// source, and its bytes are 0. (An empty output buffer may have no address
// at all, hence the length test.)
inline void copyBackOrZeros(uint8_t* cursor, uint32_t distance, uint32_t length) {
    if (distance != 0)
        copyBack(cursor, distance, length);
    else if (length != 0)
        std::memset(cursor, 0, length);
}

}  // namespace ploxen::core
