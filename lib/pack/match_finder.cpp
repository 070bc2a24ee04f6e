// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "pack/match_finder.h"

#include <algorithm>
#include <cstring>

namespace ploxen::core::pack {
namespace {

// How many bytes from a and b agree, up to `limit`.
uint32_t commonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            const uint64_t diff = x ^ y;
            // The first differing byte in memory order.
            if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
                return n + static_cast<uint32_t>(__builtin_ctzll(diff) >> 3);
            else
                return n + static_cast<uint32_t>(__builtin_clzll(diff) >> 3);
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

bool sameWord(const uint8_t* a, const uint8_t* b) {
    uint32_t x;
    uint32_t y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return x == y;
}

// An entry's distance back from `position`, 0 for none.
uint64_t distanceTo(uint64_t position, uint32_t entry) {
    return entry == 0 ? 0 : static_cast<uint32_t>(static_cast<uint32_t>(position) + 1 - entry);
}

}  // namespace

size_t findCandidates(const MatchFinder& finder, const Window& window, uint64_t position, uint32_t maxLength,
                      uint32_t reach, uint32_t pairReach, int depth, uint32_t niceLength, Candidate* out,
                      size_t capacity) {
    if (maxLength < 2 || position + 1 >= window.end) return 0;
    const uint8_t* here = window.at(position);
    size_t count = 0;
    uint32_t best = 1;
    // Distances from 1 to `limit` lie in the window and within reach: one
    // unsigned compare of distance - 1 tells, and turns 0 (none) away too.
    const uint64_t held = position - window.base;
    // The nearest earlier pair: no copy of 3 bytes or more can be nearer.
    // Its entry is the pair's own, so the bytes agree unless the entry is
    // stale; they are compared anyway, and the result counted without a
    // branch of its own.
    if (const uint64_t d = distanceTo(position, finder.lastPair[pairOf(here)]);
        d - 1 < std::min<uint64_t>(pairReach, held)) {
        const bool same = pairOf(window.at(position - d)) == pairOf(here);
        out[0] = {2, static_cast<uint32_t>(d)};
        count = same;
        best = 1 + same;
    }
    if (maxLength < 3 || position + 2 >= window.end) return count;
    const uint64_t limit = std::min<uint64_t>(reach, held);
    for (uint32_t link = finder.head[hash3(here)]; link != 0 && depth-- > 0 && count < capacity;) {
        const uint64_t distance = distanceTo(position, link);
        if (distance - 1 >= limit) break;
        const uint64_t candidate = position - distance;
        const uint8_t* there = window.at(candidate);
        // Only a candidate that agrees up to and with byte `best` can be
        // longer: the four bytes that end there are compared at once, which
        // turns most away before their common length is counted.
        if (best >= 3 ? sameWord(there + best - 3, here + best - 3) : there[best] == here[best]) {
            const uint32_t length = commonLength(there, here, maxLength);
            if (length > best && length >= 3) {
                best = length;
                out[count++] = {length, static_cast<uint32_t>(distance)};
                if (length >= niceLength || length == maxLength) break;
            }
        }
        link = finder.previous[candidate & (MatchFinder::kRing - 1)];
    }
    return count;
}

}  // namespace ploxen::core::pack
