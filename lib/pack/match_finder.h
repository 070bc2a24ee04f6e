// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Finding earlier copies of the bytes at a position, for both packers.
//
// Positions are absolute (counted from the start of the input), so the
// tables mean the same however the input arrived. Candidates of 3 bytes and
// more come from hash chains over 3-byte prefixes, walked from the nearest
// position back, up to a depth; a 2-byte copy from the nearest earlier
// occurrence of the same two bytes. A walk reports each candidate that is
// longer than every nearer one, so lengths and distances both rise: for
// each length, the nearest distance found.
//
// With long chains (the optimal parse's levels), a second set of chains
// runs over 4-byte prefixes, and a walk goes on along it once it has found
// its first 3-byte copy: any longer copy agrees in four bytes, and in text
// most of the 3-byte chain's links past the first copy do not. The same
// steps then reach farther back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/block.h"

namespace ploxen::core::pack {

struct Candidate {
    uint32_t length;
    uint32_t distance;
};

// The bytes the finder reads: data[0] holds absolute position `base`, and
// positions below `end` are held.
struct Window {
    const uint8_t* data = nullptr;
    uint64_t base = 0;
    uint64_t end = 0;
    const uint8_t* at(uint64_t position) const { return data + (position - base); }
};

struct MatchFinder {
    static constexpr int kHashBits = 16;
    static constexpr uint64_t kRing = 8192;  // more than the farthest reach, 4096
    // Entries are positions in their low 32 bits, 0 for none: the chains'
    // (head, previous) are position + kRing, so that an entry is its own
    // slot in the ring; the pairs' are position + 1. An entry older than
    // 4 GiB may stand for a nearer position, and the one position every
    // 4 GiB whose chain entry is 0 ends its chain; every candidate's bytes
    // are compared, so either can only ever give a true copy or miss one.
    Block<uint32_t> head;      // 1 << kHashBits
    Block<uint32_t> previous;  // kRing
    Block<uint32_t> lastPair;  // 1 << 16
    // The chains over 4-byte prefixes, entries as the others: taken for
    // long chains only.
    Block<uint32_t> longHead;      // 1 << kHashBits
    Block<uint32_t> longPrevious;  // kRing
};

constexpr uint32_t chainEntry(uint64_t position) { return static_cast<uint32_t>(position + MatchFinder::kRing); }
constexpr uint32_t pairEntry(uint64_t position) { return static_cast<uint32_t>(position + 1); }

// Takes the tables' memory, all zero; false when it is not there.
inline bool allocateFinder(MatchFinder& finder, bool longChains) {
    return finder.head.allocate(size_t{1} << MatchFinder::kHashBits) && finder.previous.allocate(MatchFinder::kRing) &&
           finder.lastPair.allocate(size_t{1} << 16) &&
           (!longChains || (finder.longHead.allocate(size_t{1} << MatchFinder::kHashBits) &&
                            finder.longPrevious.allocate(MatchFinder::kRing)));
}

inline uint32_t hash3(const uint8_t* p) {
    const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    return (v * 2654435761u) >> (32 - MatchFinder::kHashBits);
}

inline uint32_t hash4(const uint8_t* p) {
    const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    return (v * 2654435761u) >> (32 - MatchFinder::kHashBits);
}

inline uint32_t pairOf(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }

// Links a position into one set of chains.
inline void link(Block<uint32_t>& head, Block<uint32_t>& previous, uint32_t hash, uint64_t position) {
    previous[position & (MatchFinder::kRing - 1)] = head[hash];
    head[hash] = chainEntry(position);
}

// Adds a position to the tables; its 3-byte hash needs the two bytes after
// it, its 4-byte one three (a position closer to the end goes into the
// tables it has the bytes for). Called for every position of the input, so
// inline. `LongChains` is the finder's own, as taken; so for the functions
// below.
template <bool LongChains>
inline void insertPosition(MatchFinder& finder, const Window& window, uint64_t position) {
    if (position + 1 >= window.end) return;
    const uint8_t* p = window.at(position);
    finder.lastPair[pairOf(p)] = pairEntry(position);
    if (position + 2 >= window.end) return;
    link(finder.head, finder.previous, hash3(p), position);
    if (LongChains && position + 3 < window.end) link(finder.longHead, finder.longPrevious, hash4(p), position);
}

// Candidates at `position` no longer than `maxLength`: a 2-byte one within
// `pairReach`, longer ones within `reach`, walking at most `depth` chain
// links; stops early at `niceLength`. Returns how many were written.
template <bool LongChains>
size_t findCandidates(const MatchFinder& finder, const Window& window, uint64_t position, uint32_t maxLength,
                      uint32_t reach, uint32_t pairReach, int depth, uint32_t niceLength, Candidate* out,
                      size_t capacity);

// The same, then the position added to the tables as insertPosition adds
// it, sharing the lookups.
template <bool LongChains>
size_t findThenInsert(MatchFinder& finder, const Window& window, uint64_t position, uint32_t maxLength,
                      uint32_t reach, uint32_t pairReach, int depth, uint32_t niceLength, Candidate* out,
                      size_t capacity);

}  // namespace ploxen::core::pack
