// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "tests/support/optimal_parse.h"

#include <algorithm>

#include "common/dcl_tables.h"

namespace ploxen::test {

// Finds the fewest bytes a packed stream can take without producing one. formatCosts fills a table
// of bit prices for one format, copy prices a single length and distance from it, and optimalSize
// runs a forward shortest-path pass over the input with those prices. The costs must come from
// formatCosts, and a copy's distance must lie from 1 to the reach for its length, or the distance
// index leaves its 64 entries. An LZS length of 22 takes 8 bits and 23 takes 12, as a full group
// of 15 calls for another.
uint32_t FormatCosts::copy(uint32_t length, uint32_t distance) const {
    if (!dcl) {
        const uint32_t lengthBits = length <= 4 ? 2 : length <= 7 ? 4 : 4 + 4 * ((length - 8) / 15 + 1);
        return (distance <= 127 ? 9 : 13) + lengthBits;
    }
    const int low = length == 2 ? 2 : k;
    return dclLength[length] + dclDistance[(distance - 1) >> low] + static_cast<uint32_t>(low);
}

FormatCosts formatCosts(bool dcl, bool coded, uint32_t dictionary) {
    FormatCosts c{};
    c.dcl = dcl;
    c.coded = coded;
    c.k = dictionary == 1024 ? 4 : dictionary == 2048 ? 5 : 6;
    // 64 distance codes, each followed by k low bits: with k = 4 that reaches 1024. Two-byte
    // copies carry only 2 low bits, hence 256 below.
    c.reach = dcl ? 64u << c.k : 2047;
    c.pairReach = dcl ? 256 : 2047;
    for (int b = 0; b < 256; ++b) c.literal[b] = 9;
    if (!dcl) return c;
    for (core::DclCodeTable row = core::dclLiteralTable(); row->codeLength != core::kDclTerminatorLength; ++row)
        if (coded) c.literal[row->value] = 1u + row->codeLength;
    for (core::DclCodeTable row = core::dclDistanceTable(); row->codeLength != core::kDclTerminatorLength; ++row)
        c.dclDistance[row->value] = row->codeLength;
    for (core::DclCodeTable row = core::dclLengthTable(); row->codeLength != core::kDclTerminatorLength; ++row) {
        const uint32_t base = core::dclBaseLength(row->value);
        const int extra = core::dclExtraBits(row->value);
        // The bound of 520 keeps the writes inside dclLength; entry 519 is the price of the end
        // marker.
        for (uint32_t length = base; length < base + (1u << extra) && length < 520; ++length)
            c.dclLength[length] = 1u + row->codeLength + static_cast<uint32_t>(extra);
    }
    return c;
}

size_t optimalSize(const std::vector<uint8_t>& data, const FormatCosts& costs) {
    const size_t n = data.size();
    // Earlier positions with the same two bytes, nearest first.
    std::vector<int64_t> sameBefore(n, -1);
    std::vector<int64_t> last(1 << 16, -1);
    for (size_t i = 0; i + 1 < n; ++i) {
        const uint32_t key = data[i] | (uint32_t{data[i + 1]} << 8);
        sameBefore[i] = last[key];
        last[key] = static_cast<int64_t>(i);
    }
    std::vector<uint64_t> price(n + 1, UINT64_MAX);
    price[0] = 0;
    for (size_t i = 0; i < n; ++i) {
        // Never UINT64_MAX: the literal step from the position before has already priced this one,
        // so the sums can't wrap.
        const uint64_t here = price[i];
        price[i + 1] = std::min(price[i + 1], here + costs.literal[data[i]]);
        const uint32_t maxLength = static_cast<uint32_t>(std::min<size_t>(518, n - i));
        if (maxLength < 2) continue;
        uint32_t best = 1;
        bool pairTaken = false;
        for (int64_t j = sameBefore[i]; j >= 0; j = sameBefore[static_cast<size_t>(j)]) {
            const uint32_t distance = static_cast<uint32_t>(i - static_cast<size_t>(j));
            // The chain runs from near to far, so every later candidate is out of reach too.
            if (distance > std::max(costs.reach, costs.pairReach)) break;
            if (!pairTaken) {
                pairTaken = true;  // the nearest pair: the only 2-byte copy worth having
                if (distance <= costs.pairReach) price[i + 2] = std::min(price[i + 2], here + costs.copy(2, distance));
            }
            // A candidate that differs at offset best can't be longer than the best so far. The
            // index stays inside the data because the loop ends once best reaches maxLength.
            if (distance > costs.reach || data[static_cast<size_t>(j) + best] != data[i + best]) continue;
            uint32_t length = 2;
            while (length < maxLength && data[static_cast<size_t>(j) + length] == data[i + length]) ++length;
            if (length <= best || length < 3) continue;
            // Shorter lengths were priced at a nearer distance: after a match of 5, one of 9
            // prices only 6 to 9.
            for (uint32_t l = std::max(3u, best + 1); l <= length; ++l)
                price[i + l] = std::min(price[i + l], here + costs.copy(l, distance));
            best = length;
            if (best == maxLength) {
                // An LZS copy may go on past 518 bytes: taken whole.
                if (!costs.dcl && maxLength == 518) {
                    uint32_t whole = length;
                    while (i + whole < n && data[static_cast<size_t>(j) + whole] == data[i + whole]) ++whole;
                    price[i + whole] = std::min(price[i + whole], here + costs.copy(whole, distance));
                }
                break;
            }
        }
    }
    const uint64_t endBits = costs.dcl ? costs.dclLength[519] : 9;
    // Bits round up to whole bytes: empty LZS input is 9 bits of end marker, so 2 bytes.
    return (costs.dcl ? 2 : 0) + static_cast<size_t>((price[n] + endBits + 7) / 8);
}

}  // namespace ploxen::test
