// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "pack/match_finder.h"

#include <cstring>

namespace ploxen::core::pack {
namespace {

uint32_t hash3(const uint8_t* p) {
    const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    return (v * 2654435761u) >> (32 - MatchFinder::kHashBits);
}

uint32_t pair(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }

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

void insertPosition(MatchFinder& finder, const Window& window, uint64_t position) {
    if (position + 1 >= window.end) return;
    const uint8_t* p = window.at(position);
    const uint32_t entry = static_cast<uint32_t>(position + 1);
    finder.lastPair[pair(p)] = entry;
    if (position + 2 >= window.end) return;
    uint32_t& head = finder.head[hash3(p)];
    finder.previous[position & (MatchFinder::kRing - 1)] = head;
    head = entry;
}

size_t findCandidates(const MatchFinder& finder, const Window& window, uint64_t position, uint32_t maxLength,
                      uint32_t reach, uint32_t pairReach, int depth, uint32_t niceLength, Candidate* out,
                      size_t capacity) {
    if (maxLength < 2 || position + 1 >= window.end) return 0;
    const uint8_t* here = window.at(position);
    size_t count = 0;
    uint32_t best = 1;
    // The nearest earlier pair: no copy of 3 bytes or more can be nearer.
    if (const uint64_t d = distanceTo(position, finder.lastPair[pair(here)]);
        d != 0 && d <= pairReach && d <= position - window.base && window.at(position - d)[1] == here[1] &&
        window.at(position - d)[0] == here[0]) {
        out[count++] = {2, static_cast<uint32_t>(d)};
        best = 2;
    }
    if (maxLength < 3 || position + 2 >= window.end) return count;
    for (uint32_t link = finder.head[hash3(here)]; link != 0 && depth-- > 0 && count < capacity;) {
        const uint64_t distance = distanceTo(position, link);
        if (distance == 0 || distance > reach || distance > position - window.base) break;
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
