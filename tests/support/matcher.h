// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// A hash-chain match finder shared by the test encoders.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ploxen::test {

// Finds earlier repeats of the bytes at a position and drives a greedy parse with them. Matcher
// keeps, for each two-byte key, the newest position in head and links to older ones in previous;
// greedyParse asks for a match first and inserts positions afterwards, in rising order. The
// matcher only points at the data, so the vector must outlive it and keep its size.
struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
};

struct Matcher {
    const std::vector<uint8_t>* data = nullptr;
    std::vector<int64_t> head = std::vector<int64_t>(1 << 16, -1);
    std::vector<int64_t> previous;
    int chainDepth = 48;

    explicit Matcher(const std::vector<uint8_t>& bytes) : data(&bytes), previous(bytes.size(), -1) {}

    static uint32_t key(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }

    void insert(size_t pos) {
        // The last byte has no successor, so it has no two-byte key.
        if (pos + 1 >= data->size()) return;
        const uint32_t k = key(data->data() + pos);
        previous[pos] = head[k];
        head[k] = static_cast<int64_t>(pos);
    }

    // The longest earlier match at pos within maxDistance, at most maxLength.
    Match longest(size_t pos, uint32_t maxDistance, uint32_t maxLength) const {
        Match best;
        if (pos + 1 >= data->size()) return best;
        const uint8_t* base = data->data();
        const size_t limit = std::min<size_t>(maxLength, data->size() - pos);
        int depth = chainDepth;
        for (int64_t candidate = head[key(base + pos)]; candidate >= 0 && depth-- > 0;
             candidate = previous[static_cast<size_t>(candidate)]) {
            const size_t distance = pos - static_cast<size_t>(candidate);
            // Chains run from newest to oldest, so distances only grow and the remaining
            // candidates are too far as well.
            if (distance > maxDistance) break;
            size_t length = 0;
            while (length < limit && base[static_cast<size_t>(candidate) + length] == base[pos + length]) ++length;
            // Being strict, this keeps the nearest of equally long matches. A match may overlap
            // pos: in "aaaa", position 1 matches distance 1 for length 3.
            if (length > best.length) {
                best.length = static_cast<uint32_t>(length);
                best.distance = static_cast<uint32_t>(distance);
                if (length == limit) break;
            }
        }
        return best;
    }
};

// Greedy parse: at each position the longest match that `accept` takes is
// written with copy(length, distance), else one literal with literal(byte).
template <typename Accept, typename Copy, typename Literal>
void greedyParse(const std::vector<uint8_t>& data, uint32_t maxDistance, uint32_t maxLength, Accept accept,
                 Copy copy, Literal literal) {
    Matcher matcher(data);
    size_t pos = 0;
    while (pos < data.size()) {
        const Match match = matcher.longest(pos, maxDistance, maxLength);
        if (match.length >= 2 && accept(match)) {
            copy(match.length, match.distance);
            // Positions inside the copy go in too, so later matches can start there.
            for (uint32_t i = 0; i < match.length; ++i) matcher.insert(pos + i);
            pos += match.length;
        } else {
            literal(data[pos]);
            matcher.insert(pos);
            ++pos;
        }
    }
}

}  // namespace ploxen::test
