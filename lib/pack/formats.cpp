// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "pack/formats.h"

#include "common/dcl_tables.h"

namespace ploxen::core::pack {
namespace {

// Turns the decoder's prefix code tables, rows ordered by code length, into arrays indexed by
// literal, distance and copy length, built once and then shared read-only.
DclCodebook buildCodebook() {
    // Zeroed first, so the lengthCost entries past 519, which no row fills, hold 0 when a
    // four-lane load reads them.
    DclCodebook book{};
    for (DclCodeTable row = dclLiteralTable(); row->codeLength != kDclTerminatorLength; ++row) {
        book.literal[row->value] = {row->code, row->codeLength};
        book.literalCost[row->value] = static_cast<uint8_t>(1 + row->codeLength);
    }
    for (DclCodeTable row = dclDistanceTable(); row->codeLength != kDclTerminatorLength; ++row)
        book.distance[row->value] = {row->code, row->codeLength};
    for (DclCodeTable row = dclLengthTable(); row->codeLength != kDclTerminatorLength; ++row) {
        const uint32_t base = dclBaseLength(row->value);
        const int extra = dclExtraBits(row->value);
        // Base 10 with 1 extra bit would fill 10 and 11; the cap at 519 keeps writes inside the
        // 520-entry arrays.
        for (uint32_t length = base; length < base + (1u << extra) && length <= 519; ++length) {
            book.lengthCode[length] = {row->code, row->codeLength};
            book.lengthBase[length] = static_cast<uint16_t>(base);
            book.lengthExtra[length] = static_cast<uint8_t>(extra);
            book.lengthCost[length] = 1 + row->codeLength + extra;
        }
    }
    return book;
}

}  // namespace

const DclCodebook& dclCodebook() {
    // Initialised on the first call, even with threads racing.
    static const DclCodebook book = buildCodebook();
    return book;
}

}  // namespace ploxen::core::pack
