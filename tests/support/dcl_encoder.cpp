// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "tests/support/dcl_encoder.h"

#include <stdexcept>

#include "tests/support/matcher.h"
#include "common/dcl_tables.h"

namespace ploxen::test {

using namespace core;  // the format's code tables
namespace {

// Scans up to the terminator row and throws for a value that has none, so that no wrong code is
// written.
const DclCodeEntry& rowFor(DclCodeTable table, uint32_t value) {
    for (; table->codeLength != kDclTerminatorLength; ++table)
        if (table->value == value) return *table;
    throw std::logic_error("value not in table");
}

}  // namespace

// Both bytes go out as given, with no range check. Any nonzero mode byte selects coded literals.
DclWriter::DclWriter(uint8_t literalModeByte, uint8_t dictionaryByte)
    : codedLiterals(literalModeByte != 0), dictionaryBits(static_cast<int8_t>(dictionaryByte)) {
    bits.put(literalModeByte, 8);
    bits.put(dictionaryByte, 8);
}

void DclWriter::literal(uint8_t byte) {
    bits.put(0, 1);
    if (codedLiterals) {
        const DclCodeEntry& row = rowFor(dclLiteralTable(), byte);
        bits.put(row.code, row.codeLength);
    } else {
        bits.put(byte, 8);
    }
}

void DclWriter::lengthCode(uint32_t length) {
    bits.put(1, 1);
    for (DclCodeTable row = dclLengthTable(); row->codeLength != kDclTerminatorLength; ++row) {
        const uint32_t base = dclBaseLength(row->value);
        const int extra = dclExtraBits(row->value);
        // A row covers 2^extra lengths from its base: a base of 10 with 1 extra bit takes 10 and
        // 11.
        if (length >= base && length < base + (1u << extra)) {
            bits.put(row->code, row->codeLength);
            bits.put(length - base, extra);
            return;
        }
    }
    throw std::logic_error("length out of range");
}

// Distances are written less one, so 0 is not a valid argument. With 6 dictionary bits, distance
// 300 becomes 299: 4 goes through the table and 43 into the low 6 bits. Copies of length 2 keep
// just 2 low bits, whatever the dictionary size.
void DclWriter::copy(uint32_t length, uint32_t distance) {
    lengthCode(length);
    const int low = length == 2 ? 2 : dictionaryBits;
    const uint32_t d = distance - 1;
    const DclCodeEntry& row = rowFor(dclDistanceTable(), d >> low);
    bits.put(row.code, row.codeLength);
    bits.put(d & ((1u << low) - 1), low);
}

// One above the longest copy dclImplode makes, 518, and written with no distance after it.
void DclWriter::end() { lengthCode(519); }

// The dictionary bits also set how far back matches may reach: 64 << 6 gives 4096 bytes. Empty
// data still yields the header and end marker.
std::vector<uint8_t> dclImplode(const std::vector<uint8_t>& data, bool codedLiterals, int dictionaryBits) {
    DclWriter writer(codedLiterals ? 1 : 0, static_cast<uint8_t>(dictionaryBits));
    // A 2-byte copy reaches only 256 bytes back.
    greedyParse(
        data, 64u << dictionaryBits, 518, [](const Match& m) { return m.length > 2 || m.distance <= 256; },
        [&](uint32_t length, uint32_t distance) { writer.copy(length, distance); },
        [&](uint8_t byte) { writer.literal(byte); });
    writer.end();
    return writer.finish();
}

}  // namespace ploxen::test
