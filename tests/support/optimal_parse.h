// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The exact optimal parse of each packed format, the reference the packing
// levels are measured against (and level 9 is tested against): a dynamic
// program over the input with the costs of the format's fixed codes, from
// the decoders' code tables, where every earlier position within reach is
// tried and, for each length, the nearest distance is taken (with fixed
// codes a nearer distance never costs more). It is exact for copies up to
// 518 bytes, the longest an implode copy can be; an LZS copy longer than
// that is taken whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ploxen::test {

// The format's costs in bits.
struct FormatCosts {
    bool dcl;
    bool coded;
    int k;
    uint32_t reach;
    uint32_t pairReach;
    uint32_t literal[256];
    uint32_t dclLength[520];
    uint32_t dclDistance[64];

    uint32_t copy(uint32_t length, uint32_t distance) const;
};

FormatCosts formatCosts(bool dcl, bool coded, uint32_t dictionary);

// The exact optimal parse's size in bytes, header and end marker included.
size_t optimalSize(const std::vector<uint8_t>& data, const FormatCosts& costs);

}  // namespace ploxen::test
