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
        // memcpy because neither pointer need be aligned for a 64-bit load.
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

uint32_t wordAt(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

// A pair entry's distance back from `position`, 0 for none.
uint64_t distanceTo(uint64_t position, uint32_t entry) {
    // The subtraction wraps at 32 bits, so it still works past 4 GiB. At position 100, entry 41
    // (position 40) gives 60.
    return entry == 0 ? 0 : static_cast<uint32_t>(static_cast<uint32_t>(position) + 1 - entry);
}

// Walks a chain from `link`: a link's distance is `now` (the position's own
// chain entry) less the link, and the link names its own slot in the ring,
// so each step's load waits on the link alone. Distances from 1 to `limit`
// lie in the window and within reach, which one unsigned compare of
// distance - 1 tells. An empty entry (0) lies farther back, save just before
// a multiple of 4 GiB, where it stands for a position in the window as a
// stale entry does.
// With long chains, the steps after the first 3-byte copy go along the
// 4-byte chain from `longLink`, its head.
template <bool LongChains>
size_t walkChain(const MatchFinder& finder, const uint8_t* here, uint32_t now, uint32_t link, uint32_t longLink,
                 uint32_t limit, int depth, size_t capacity, uint32_t maxLength, uint32_t niceLength, uint32_t best,
                 Candidate* out, size_t count) {
    // A walk adds at most one candidate a link, so it stops within `capacity`.
    uint32_t steps = depth > 0 ? static_cast<uint32_t>(depth) : 0;
    if (capacity <= count + steps) steps = capacity > count ? static_cast<uint32_t>(capacity - count - 1) : 0;
    const uint32_t* ring = finder.previous.data();
    const auto next = [&ring](uint32_t from) { return ring[from & (MatchFinder::kRing - 1)]; };
    // Until a copy of 3 bytes is found, a candidate is one whose first
    // three bytes agree.
    for (; best < 3 && steps > 0; --steps, link = next(link)) {
        const uint32_t distance = now - link;
        if (distance - 1 >= limit) return count;
        const uint8_t* there = here - distance;
        if (pairOf(there) != pairOf(here) || there[2] != here[2]) continue;
        const uint32_t length = commonLength(there, here, maxLength);
        best = length;
        out[count++] = {length, distance};
        if (length >= niceLength || length == maxLength) return count;
    }
    if (best < 3) return count;  // the walk's steps ran out first
    // Then only a candidate that agrees up to and with byte `best` can be
    // longer: the four bytes that end there are compared at once, which
    // turns most away before their common length is counted. Such a
    // candidate agrees in its first four bytes, so it lies on the 4-byte
    // chain too; a link of that chain nearer than the copy found is only a
    // hash's likeness, turned away as any other.
    if constexpr (LongChains) {
        ring = finder.longPrevious.data();
        link = longLink;
    }
    uint32_t ending = wordAt(here + best - 3);
    for (; steps > 0; --steps, link = next(link)) {
        const uint32_t distance = now - link;
        if (distance - 1 >= limit) break;
        const uint8_t* there = here - distance;
        if (wordAt(there + best - 3) != ending) continue;
        const uint32_t length = commonLength(there, here, maxLength);
        if (length > best) {
            best = length;
            out[count++] = {length, distance};
            if (length >= niceLength || length == maxLength) break;
            ending = wordAt(here + best - 3);
        }
    }
    return count;
}

// The search, and with `Insert` the position's entries made beside it, as
// insertPosition makes them: the hashes and the head's link serve both.
template <bool Insert, bool LongChains, typename Finder>
size_t search(Finder& finder, const Window& window, uint64_t position, uint32_t maxLength, uint32_t reach,
              uint32_t pairReach, int depth, uint32_t niceLength, Candidate* out, size_t capacity) {
    if (position + 1 >= window.end) return 0;
    const uint8_t* here = window.at(position);
    size_t count = 0;
    uint32_t best = 1;
    const uint64_t held = position - window.base;  // the bytes before `here`
    // The nearest earlier pair: no copy of 3 bytes or more can be nearer.
    // Its entry is the pair's own, so the bytes agree unless the entry is
    // stale; they are compared anyway (at `here` itself when out of reach,
    // where they agree but do not count), and the result is counted without
    // a branch: whether a pair lies within reach is as hard to foresee as
    // whether it agrees.
    const uint32_t pairAt = pairOf(here);
    // The next position's entries, mostly outside the first-level cache,
    // are asked for now: its search comes after this one's.
    const bool longChain = LongChains && position + 3 < window.end;
    if (position + 3 < window.end) {
        __builtin_prefetch(&finder.head[hash3(here + 1)]);
        __builtin_prefetch(&finder.lastPair[pairOf(here + 1)]);
        if (longChain && position + 4 < window.end) __builtin_prefetch(&finder.longHead[hash4(here + 1)]);
    }
    if (maxLength >= 2 && capacity > 0) {
        const uint64_t d = distanceTo(position, finder.lastPair[pairAt]);
        const bool near = d - 1 < std::min<uint64_t>(pairReach, held);
        const uint8_t* there = here - (near ? d : 0);
        const bool same = near && pairOf(there) == pairOf(here);
        out[0] = {2, static_cast<uint32_t>(d)};
        count = same;
        best = 1 + same;
    }
    if constexpr (Insert) finder.lastPair[pairAt] = pairEntry(position);
    if (position + 2 >= window.end) return count;
    // The chain's first link is the head's; the position's own entries are
    // made after its walk, as a search followed by insertPosition makes them.
    const uint32_t hash = hash3(here);
    const uint32_t first = finder.head[hash];
    const uint32_t longHash = longChain ? hash4(here) : 0;
    const uint32_t longFirst = longChain ? finder.longHead[longHash] : 0;  // 0: an end at once
    if (maxLength >= 3) {
        const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(reach, held));
        count = walkChain<LongChains>(finder, here, chainEntry(position), first, longFirst, limit, depth, capacity,
                                      maxLength, niceLength, best, out, count);
    }
    if constexpr (Insert) {
        finder.previous[position & (MatchFinder::kRing - 1)] = first;
        finder.head[hash] = chainEntry(position);
        if (longChain) {
            finder.longPrevious[position & (MatchFinder::kRing - 1)] = longFirst;
            finder.longHead[longHash] = chainEntry(position);
        }
    }
    return count;
}

}  // namespace

template <bool LongChains>
size_t findCandidates(const MatchFinder& finder, const Window& window, uint64_t position, uint32_t maxLength,
                      uint32_t reach, uint32_t pairReach, int depth, uint32_t niceLength, Candidate* out,
                      size_t capacity) {
    return search<false, LongChains>(finder, window, position, maxLength, reach, pairReach, depth, niceLength, out,
                                     capacity);
}

template <bool LongChains>
size_t findThenInsert(MatchFinder& finder, const Window& window, uint64_t position, uint32_t maxLength,
                      uint32_t reach, uint32_t pairReach, int depth, uint32_t niceLength, Candidate* out,
                      size_t capacity) {
    return search<true, LongChains>(finder, window, position, maxLength, reach, pairReach, depth, niceLength, out,
                                    capacity);
}

template size_t findCandidates<false>(const MatchFinder&, const Window&, uint64_t, uint32_t, uint32_t, uint32_t, int,
                                      uint32_t, Candidate*, size_t);
template size_t findThenInsert<false>(MatchFinder&, const Window&, uint64_t, uint32_t, uint32_t, uint32_t, int,
                                      uint32_t, Candidate*, size_t);
template size_t findThenInsert<true>(MatchFinder&, const Window&, uint64_t, uint32_t, uint32_t, uint32_t, int,
                                     uint32_t, Candidate*, size_t);

}  // namespace ploxen::core::pack
