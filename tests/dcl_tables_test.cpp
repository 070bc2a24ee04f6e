// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "unpack/dcl.h"
#include "common/dcl_index.h"
#include "common/dcl_tables.h"
#include "unpack/dcl_walk.h"

namespace ploxen::core {
namespace {

// Checks the DCL code tables and the lookups that depend on them. tables() pairs each table with
// its expected shape, and the tests walk its rows up to the terminator, or feed in each possible
// peek value and see which row answers. dclMatchOneByOne serves as the reference: the other walk
// forms and the fast loop's precomputed tables must agree with it. The reference itself rests on
// the shape test, the one-match test and the sample rows.
struct TableCase {
    const char* name;
    DclCodeTable table;
    int peekWidth;
    int rows;
    std::map<int, int> perLength;  // code length -> number of rows
};

// The row counts leave no gap in the code space. For the length table, 1 code of 2 bits, 3 of 3, 3
// of 4, 4 of 5, 3 of 6 and 2 of 7 cover 32+48+24+16+6+2 = 128 peeks, which is 1 << 7.
std::vector<TableCase> tables() {
    return {
        {"literal", dclLiteralTable(), kDclLiteralPeek, 256,
         {{4, 1}, {5, 11}, {6, 20}, {7, 21}, {8, 16}, {9, 7}, {10, 5}, {11, 10}, {12, 91}, {13, 74}}},
        {"length", dclLengthTable(), kDclLengthPeek, 16, {{2, 1}, {3, 3}, {4, 3}, {5, 4}, {6, 3}, {7, 2}}},
        {"distance", dclDistanceTable(), kDclDistancePeek, 64, {{2, 1}, {4, 2}, {5, 4}, {6, 15}, {7, 26}, {8, 16}}},
    };
}

TEST(DclTables, ShapeOfEachTable) {
    for (const TableCase& t : tables()) {
        SCOPED_TRACE(t.name);
        std::map<int, int> perLength;
        std::set<int> values;
        int count = 0;
        const DclCodeEntry* row = t.table;
        // Afterwards row stands on the terminator, so row[-1] is the last real row; the checks
        // after the loop rely on that.
        for (; row->codeLength != kDclTerminatorLength; ++row, ++count) {
            ++perLength[row->codeLength];
            EXPECT_TRUE(values.insert(row->value).second) << "value twice: " << row->value;
            // Matching masks the peek to codeLength bits, so a row with a higher bit set could
            // never match.
            EXPECT_EQ(row->code >> row->codeLength, 0u);  // no bits above the length
            if (count > 0) {
                const DclCodeEntry& before = row[-1];
                // Rows go from short codes to long ones, with ties in value order: length 3 (2
                // bits) comes before lengths 2, 4 and 5 (3 bits each).
                EXPECT_TRUE(before.codeLength < row->codeLength ||
                            (before.codeLength == row->codeLength && before.value < row->value));
            }
        }
        EXPECT_EQ(count, t.rows);
        EXPECT_EQ(perLength, t.perLength);
        EXPECT_EQ(row->code, 0u);
        EXPECT_EQ(row->value, 0u);
        // The last row holds the longest code, all 0 bits in stream order.
        EXPECT_EQ(row[-1].code, 0u);
        // With rows sorted by length, this is the longest code, so a peek of this width can hold
        // any code of the table.
        EXPECT_EQ(row[-1].codeLength, t.peekWidth);
    }
}

TEST(DclTables, EveryPeekMatchesExactlyOneRow) {
    for (const TableCase& t : tables()) {
        SCOPED_TRACE(t.name);
        for (uint32_t peek = 0; peek < (1u << t.peekWidth); ++peek) {
            int matches = 0;
            int matchedValue = -1;
            for (const DclCodeEntry* row = t.table; row->codeLength != kDclTerminatorLength; ++row) {
                // A code's first stream bit is its lowest bit, so the low bits of the peek decide.
                // In the length table, peek 0b1011 masked to 2 bits is 3, the code for length 3,
                // whatever follows.
                if ((peek & ((1u << row->codeLength) - 1)) == row->code) {
                    ++matches;
                    matchedValue = row->value;
                }
            }
            // No match would mean a gap in the codes; two would mean that one code is the start of
            // another.
            ASSERT_EQ(matches, 1) << "peek " << peek;
            // dclLookup finds the same row and consumes its code length.
            const uint8_t bytes[2] = {static_cast<uint8_t>(peek), static_cast<uint8_t>(peek >> 8)};
            // Two bytes, low one first, hold even the 13-bit literal peek.
            DclState state{bytes, 0, sizeof bytes};
            ASSERT_EQ(dclLookup(state, t.table, t.peekWidth), matchedValue);
        }
    }
}

TEST(DclTables, EveryWalkFindsTheSameRowAsTheOneByOneWalk) {
    int formsRun = 0;
    for (const DclWalk walk : kDclWalks) {
        if (!dclWalkAvailable(walk)) continue;
        SCOPED_TRACE(dclWalkName(walk));
        ++formsRun;
        for (const TableCase& t : tables()) {
            SCOPED_TRACE(t.name);
            // A table shorter than the rows asked ahead (the length table
            // with 64) is walked safely all the same.
            for (const int ahead : {0, 16, 64}) {
                // The results are row pointers, so a walk must return the very same row, not just
                // one with an equal value.
                for (uint32_t peek = 0; peek < (1u << t.peekWidth); ++peek)
                    ASSERT_EQ(dclMatchWith(walk, t.table, peek, ahead), dclMatchOneByOne(t.table, peek))
                        << "peek " << peek << ", " << ahead << " rows ahead";
            }
        }
    }
    // Unavailable forms are skipped without failing, so the count shows how much was really
    // compared.
    std::printf("walks compared: %d, best: %s\n", formsRun, dclWalkName(dclBestWalk()));
}

// The fast loop's own tables, peek by peek against the one-by-one walk: a
// copy's head for each dictionary size (its fields as the length row and
// the low bit count make them), the short copies whole, and the distance
// codes.
TEST(DclTables, TheFastLoopsTablesAgreeWithTheWalk) {
    for (int k = kDclFastDictionaryFirst; k <= kDclFastDictionaryLast; ++k) {
        SCOPED_TRACE(k);
        const auto& heads = kDclCopyHeads[static_cast<size_t>(k - kDclFastDictionaryFirst)];
        for (uint32_t peek = 0; peek < 256; ++peek) {
            // Bit 0 is the item's flag and the 7 bits above it hold the longest length code. A
            // zero head marks a literal.
            if ((peek & 1) == 0) {
                EXPECT_EQ(heads[peek], 0u) << "a literal's flag, peek " << peek;
                continue;
            }
            const DclCodeEntry* row = dclMatchOneByOne(dclLengthTable(), peek >> 1);
            ASSERT_NE(row, nullptr);
            const uint64_t head = heads[peek];
            const uint32_t extraStart = 1 + row->codeLength;
            const uint32_t extra = static_cast<uint32_t>(dclExtraBits(row->value));
            // A 2-byte copy has 2 low distance bits whatever the dictionary size; longer copies
            // have k.
            const uint32_t low = dclBaseLength(row->value) == 2 ? 2 : static_cast<uint32_t>(k);
            // The fields, from the lowest: where the distance code starts, that plus the low bits,
            // where the extra bits start, their count, the low bit count, and the base length. For
            // row 0x3010 (5-bit code, 3 extra bits, base 16) and k = 6 they are 9, 15, 6, 3, 6 and
            // 16.
            EXPECT_EQ(head & 0xFF, extraStart + extra) << "peek " << peek;
            EXPECT_EQ((head >> 8) & 0xFF, extraStart + extra + low) << "peek " << peek;
            EXPECT_EQ((head >> 16) & 0xFF, extraStart) << "peek " << peek;
            EXPECT_EQ((head >> 24) & 0xFF, extra) << "peek " << peek;
            EXPECT_EQ((head >> 32) & 0xFFFF, low) << "peek " << peek;
            EXPECT_EQ(head >> 48, dclBaseLength(row->value)) << "peek " << peek;
        }
    }
    // A whole copy per 13-bit peek after the flag, where its length code,
    // extra bits and distance code fit the peek and the length is 16 or less.
    for (int k = kDclFastDictionaryFirst; k <= kDclFastDictionaryLast; ++k) {
        SCOPED_TRACE(k);
        const auto& copies = kDclWholeCopies[static_cast<size_t>(k - kDclFastDictionaryFirst)];
        for (uint32_t peek = 0; peek < copies.size(); ++peek) {
            const DclCodeEntry* lengthRow = dclMatchOneByOne(dclLengthTable(), peek);
            ASSERT_NE(lengthRow, nullptr);
            const int extra = dclExtraBits(lengthRow->value);
            const uint32_t length =
                dclBaseLength(lengthRow->value) + ((peek >> lengthRow->codeLength) & ((1u << extra) - 1));
            const uint32_t distanceStart = lengthRow->codeLength + static_cast<uint32_t>(extra);
            const DclCodeEntry* distanceRow = dclMatchOneByOne(dclDistanceTable(), peek >> distanceStart);
            ASSERT_NE(distanceRow, nullptr);
            const uint32_t codeBits = distanceStart + distanceRow->codeLength;
            // Near the top of the peek the shift brings in zeros, which can match a distance code
            // that isn't really there. Length 12 takes 5 + 2 bits, and the 6 bits left, if 0,
            // match the 8-bit code of row 63; the sum of 15 exceeds 13, so the entry must be
            // empty.
            if (codeBits > kDclWholeCopyPeek || length > kDclWholeCopyLongest) {
                EXPECT_EQ(copies[peek], 0u) << "peek " << peek;
                continue;
            }
            const uint32_t low = length == 2 ? 2 : static_cast<uint32_t>(k);
            // The low 6 bits count all the bits of the copy, flag included, so a filled entry is
            // never 0. Length 3 at distance row 0 with k = 6 gives 1 + 4 + 6 = 11 bits, and the
            // entry is 11 + (1 << 6) = 75.
            EXPECT_EQ(copies[peek] & 63, 1 + codeBits + low) << "peek " << peek;
            EXPECT_EQ((copies[peek] >> 6 & 15) + 2, length) << "peek " << peek;
            EXPECT_EQ(copies[peek] >> 10, distanceRow->value) << "peek " << peek;
        }
    }
    for (uint32_t peek = 0; peek < (1u << kDclDistancePeek); ++peek) {
        const DclCodeEntry* row = dclMatchOneByOne(dclDistanceTable(), peek);
        ASSERT_NE(row, nullptr);
        const uint32_t code = kDclDistanceCodes[peek];
        EXPECT_EQ(code & 0xFFFF, row->codeLength) << "peek " << peek;
        EXPECT_EQ(code >> 16, row->value) << "peek " << peek;
    }
    for (uint32_t peek = 0; peek < (1u << kDclLiteralPeek); ++peek) {
        const DclCodeEntry* row = dclMatchOneByOne(dclLiteralTable(), peek);
        ASSERT_NE(row, nullptr);
        // The low byte is the size with the flag, the literal sits above it: 0x20 has a 4-bit
        // code, so its entry is 0x2005.
        EXPECT_EQ(kDclLiteralIndex[peek], (1 + row->codeLength) | row->value << 8) << "peek " << peek;
    }
}

TEST(DclTables, AWalkEndsAtTheTerminatorOfAnIncompleteTable) {
    // Codes 1 and 01 leave 00 unmatched; the padding rows follow the terminator.
    DclCodeEntry rows[2 + 1 + kDclTablePadding] = {{1, 1, 10}, {2, 2, 20}};
    // The first of these rows is the terminator; the others give a walk that looks ahead rows to
    // read within the array.
    for (int i = 2; i < 2 + 1 + kDclTablePadding; ++i) rows[i] = {0, kDclTerminatorLength, 0};
    struct Case {
        uint8_t bits;
        int32_t value;
        uint64_t consumed;
    };
    for (const Case& c : {Case{0b1, 10, 1}, Case{0b10, 20, 2}, Case{0b00, -1, 0}}) {
        DclState state{&c.bits, 0, 1};
        EXPECT_EQ(dclLookup(state, rows, 2), c.value);
        // A failed lookup must leave the position where it was.
        EXPECT_EQ(state.bitPosition, c.consumed);
        EXPECT_EQ(dclMatchOneByOne(rows, c.bits) == nullptr, c.value < 0);
        for (const DclWalk walk : kDclWalks)
            for (const int ahead : {0, 16, 64})
                EXPECT_EQ(dclMatchWith(walk, rows, c.bits, ahead), dclMatchOneByOne(rows, c.bits));
    }
}

TEST(DclTables, SampleRows) {
    struct Case {
        DclCodeTable table;
        uint16_t value;
        uint8_t codeLength;
        uint32_t code;
    };
    // Codes are written with the first stream bit lowest, so distance row 1, code 13 in 4 bits,
    // arrives as 1, 0, 1, 1.
    const Case cases[] = {
        {dclLiteralTable(), 0x20, 4, 15},      {dclLiteralTable(), 0x61, 5, 7},
        {dclLiteralTable(), 0x62, 6, 38},      {dclLiteralTable(), 0x7A, 10, 656},
        {dclLiteralTable(), 0xFF, 13, 0},      {dclDistanceTable(), 0, 2, 3},
        {dclDistanceTable(), 1, 4, 13},        {dclDistanceTable(), 3, 5, 25},
        {dclDistanceTable(), 63, 8, 0},
        // The whole length table.
        {dclLengthTable(), 0x0002, 3, 5},  {dclLengthTable(), 0x0003, 2, 3},  {dclLengthTable(), 0x0004, 3, 1},
        {dclLengthTable(), 0x0005, 3, 6},  {dclLengthTable(), 0x0006, 4, 10}, {dclLengthTable(), 0x0007, 4, 2},
        {dclLengthTable(), 0x0008, 4, 12}, {dclLengthTable(), 0x0009, 5, 20}, {dclLengthTable(), 0x100A, 5, 4},
        {dclLengthTable(), 0x200C, 5, 24}, {dclLengthTable(), 0x3010, 5, 8},  {dclLengthTable(), 0x4018, 6, 48},
        {dclLengthTable(), 0x5028, 6, 16}, {dclLengthTable(), 0x6048, 6, 32}, {dclLengthTable(), 0x7088, 7, 64},
        {dclLengthTable(), 0x8108, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const DclCodeEntry* row = c.table;
        while (row->codeLength != kDclTerminatorLength && row->value != c.value) ++row;
        // Reaching the terminator means that the table lacks the value.
        ASSERT_NE(row->codeLength, kDclTerminatorLength);
        EXPECT_EQ(row->codeLength, c.codeLength);
        EXPECT_EQ(row->code, c.code);
    }
}

TEST(DclTables, LengthRowsCoverTwoToFiveNineteenOnce) {
    // Indexes 0 to 519. Row 0x8108 has base 264 and 8 extra bits, so it fills 264 to 519; a row
    // reaching further would make at() throw and fail the test.
    std::vector<int> covered(520, 0);
    for (const DclCodeEntry* row = dclLengthTable(); row->codeLength != kDclTerminatorLength; ++row)
        for (uint32_t extra = 0; extra < (1u << dclExtraBits(row->value)); ++extra)
            ++covered.at(dclBaseLength(row->value) + extra);
    for (int length = 0; length < 520; ++length) EXPECT_EQ(covered[length], length >= 2 ? 1 : 0) << length;
}

}  // namespace
}  // namespace ploxen::core
