// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "common/dcl_tables.h"

#include "common/dcl_index.h"

#include <cstddef>

namespace ploxen::core {
namespace {

// Turns lists of code lengths into the DCL prefix codes, then spreads those codes over tables
// indexed by the next stream bits. The runs give each value its code length; buildRows assigns the
// codes and closes each table with terminator rows. The results are kept as constexpr objects,
// which the exported row tables copy and the index builders read, so a changed length reaches all
// the tables together. Static asserts at the end stop the build if a peek is left without a code.
// Nothing here changes at run time.
struct LengthRun {
    uint8_t codeLength;
    uint16_t first;  // values first..last inclusive
    uint16_t last;
};

// Builds the rows for `N` values, given in ascending order, from their code
// lengths. Taking the lengths from shortest to longest and the values in
// their order within each length gives the rows in table order.
template <std::size_t N>
constexpr std::array<DclCodeEntry, N + 1 + kDclTablePadding> buildRows(const std::array<uint16_t, N>& values,
                                                    const std::array<uint8_t, N>& lengths) {
    // Needs every length in 1..16. A value with length 0 would get no row and leave an all-zero
    // row ahead of the terminators, which the loops over the table would take for a real one.
    std::array<DclCodeEntry, N + 1 + kDclTablePadding> rows{};
    std::size_t count = 0;
    uint32_t canonical = 0;
    uint8_t previousLength = 0;
    for (uint8_t length = 1; length <= 16; ++length) {
        for (std::size_t i = 0; i < N; ++i) {
            if (lengths[i] != length) continue;
            // The next canonical code is the last one plus 1, widened with zero bits when the
            // length grows. The very first code stays 0 whatever its length, hence the test of
            // count.
            if (count > 0) canonical = (canonical + 1) << (length - previousLength);
            previousLength = length;
            // Invert, then reverse so that the first stream bit lands in bit 0.
            const uint32_t inverted = ~canonical & ((1u << length) - 1);
            // Length value 4, for example, has the 3-bit canonical code 011; inverted it is 100,
            // and reversed 001, so it is stored as 1. A decoder can then compare it with the low
            // bits of its peek directly.
            uint32_t stream = 0;
            for (uint8_t bit = 0; bit < length; ++bit)
                if (inverted & (1u << (length - 1 - bit))) stream |= 1u << bit;
            rows[count++] = DclCodeEntry{stream, length, values[i]};
        }
    }
    // Row N and the padding after it all carry the terminator length, so a loop that stops at the
    // first one needs no row count.
    for (std::size_t i = N; i < rows.size(); ++i) rows[i] = DclCodeEntry{0, kDclTerminatorLength, 0};
    return rows;
}

// Values 0..N-1 with the code lengths that the runs give.
template <std::size_t N, std::size_t R>
constexpr std::array<DclCodeEntry, N + 1 + kDclTablePadding> buildFromRuns(const LengthRun (&runs)[R]) {
    std::array<uint16_t, N> values{};
    std::array<uint8_t, N> lengths{};
    for (std::size_t v = 0; v < N; ++v) values[v] = static_cast<uint16_t>(v);
    // Together the runs must cover 0..N-1 without a gap, because a value they miss keeps length 0.
    // Their order does not matter, as buildRows sorts by length itself.
    for (const LengthRun& run : runs)
        for (uint32_t v = run.first; v <= run.last; ++v) lengths[v] = run.codeLength;
    return buildRows<N>(values, lengths);
}

constexpr LengthRun kLiteralRuns[] = {
    {4, 0x20, 0x20},
    {5, 0x45, 0x45}, {5, 0x61, 0x61}, {5, 0x65, 0x65}, {5, 0x69, 0x69}, {5, 0x6C, 0x6C},
    {5, 0x6E, 0x6F}, {5, 0x72, 0x75},
    {6, 0x2D, 0x2D}, {6, 0x31, 0x31}, {6, 0x41, 0x41}, {6, 0x43, 0x44}, {6, 0x49, 0x49},
    {6, 0x4C, 0x4C}, {6, 0x4E, 0x4F}, {6, 0x52, 0x54}, {6, 0x62, 0x64}, {6, 0x66, 0x68},
    {6, 0x6D, 0x6D}, {6, 0x70, 0x70},
    {7, 0x0A, 0x0A}, {7, 0x0D, 0x0D}, {7, 0x28, 0x29}, {7, 0x2C, 0x2C}, {7, 0x2E, 0x2E},
    {7, 0x30, 0x30}, {7, 0x32, 0x35}, {7, 0x37, 0x38}, {7, 0x3D, 0x3D}, {7, 0x42, 0x42},
    {7, 0x46, 0x46}, {7, 0x4D, 0x4D}, {7, 0x50, 0x50}, {7, 0x55, 0x55}, {7, 0x6B, 0x6B},
    {7, 0x77, 0x77},
    {8, 0x09, 0x09}, {8, 0x22, 0x22}, {8, 0x27, 0x27}, {8, 0x2A, 0x2A}, {8, 0x2F, 0x2F},
    {8, 0x36, 0x36}, {8, 0x39, 0x3A}, {8, 0x47, 0x48}, {8, 0x57, 0x57}, {8, 0x5B, 0x5B},
    {8, 0x5F, 0x5F}, {8, 0x76, 0x76}, {8, 0x78, 0x79},
    {9, 0x2B, 0x2B}, {9, 0x3E, 0x3E}, {9, 0x4B, 0x4B}, {9, 0x56, 0x56}, {9, 0x58, 0x59},
    {9, 0x5D, 0x5D},
    {10, 0x21, 0x21}, {10, 0x24, 0x24}, {10, 0x26, 0x26}, {10, 0x71, 0x71}, {10, 0x7A, 0x7A},
    {11, 0x00, 0x00}, {11, 0x3C, 0x3C}, {11, 0x3F, 0x3F}, {11, 0x4A, 0x4A}, {11, 0x51, 0x51},
    {11, 0x5A, 0x5A}, {11, 0x5C, 0x5C}, {11, 0x6A, 0x6A}, {11, 0x7B, 0x7C},
    {12, 0x01, 0x08}, {12, 0x0B, 0x0C}, {12, 0x0E, 0x19}, {12, 0x1B, 0x1F}, {12, 0x23, 0x23},
    {12, 0x25, 0x25}, {12, 0x3B, 0x3B}, {12, 0x40, 0x40}, {12, 0x5E, 0x5E}, {12, 0x60, 0x60},
    {12, 0x7D, 0x7F}, {12, 0xB0, 0xDF}, {12, 0xE1, 0xE1}, {12, 0xE5, 0xE5}, {12, 0xE9, 0xE9},
    {12, 0xEE, 0xEE}, {12, 0xF2, 0xF4},
    {13, 0x1A, 0x1A}, {13, 0x80, 0xAF}, {13, 0xE0, 0xE0}, {13, 0xE2, 0xE4}, {13, 0xE6, 0xE8},
    {13, 0xEA, 0xED}, {13, 0xEF, 0xF1}, {13, 0xF5, 0xFF},
};

constexpr LengthRun kDistanceRuns[] = {
    {2, 0, 0}, {4, 1, 2}, {5, 3, 6}, {6, 7, 21}, {7, 22, 47}, {8, 48, 63},
};

// Sixteen length rows: base length | extra bits << 12, and their code lengths.
constexpr std::array<uint16_t, 16> kLengthValues = {
    0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009,
    0x100A, 0x200C, 0x3010, 0x4018, 0x5028, 0x6048, 0x7088, 0x8108,
};
// Matched to kLengthValues by position. The shortest code belongs to length 3, not 2, so row order
// differs from value order: row 0 is length 3 and row 1 is length 2.
constexpr std::array<uint8_t, 16> kLengthCodeLengths = {3, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};

}  // namespace

// These constexpr forms exist beside the exported tables because the asserts and index builders
// need rows they can read in constant expressions, which the exported const arrays do not allow.
constexpr auto kLiteralRowsBuilt = buildFromRuns<256>(kLiteralRuns);
constexpr auto kLengthRowsBuilt = buildRows<16>(kLengthValues, kLengthCodeLengths);
constexpr auto kDistanceRowsBuilt = buildFromRuns<64>(kDistanceRuns);

alignas(kDclTableAlignment) const std::array<DclCodeEntry, 256 + 1 + kDclTablePadding> kDclLiteralRows =
    kLiteralRowsBuilt;
alignas(kDclTableAlignment) const std::array<DclCodeEntry, 16 + 1 + kDclTablePadding> kDclLengthRows = kLengthRowsBuilt;
alignas(kDclTableAlignment) const std::array<DclCodeEntry, 64 + 1 + kDclTablePadding> kDclDistanceRows =
    kDistanceRowsBuilt;

// Spot checks at build time; the tests check every row.
static_assert(kLengthRowsBuilt[0].value == 0x0003 && kLengthRowsBuilt[0].code == 3);
// The last canonical code is seven 1 bits, which inverts to 0. Ending on all ones also shows that
// the lengths use up the whole code space.
static_assert(kLengthRowsBuilt[15].value == 0x8108 && kLengthRowsBuilt[15].code == 0);
static_assert(kDistanceRowsBuilt[0].code == 3 && kDistanceRowsBuilt[0].codeLength == 2);
static_assert(kLiteralRowsBuilt[0].value == 0x20 && kLiteralRowsBuilt[0].code == 15);



// ---- The index tables (common/dcl_index.h) ----

namespace {

// Every peek whose low `codeLength` bits are `code` gets `entry`.
template <typename Entry, std::size_t Peeks>
constexpr void fillPeeks(std::array<Entry, Peeks>& index, uint32_t code, uint32_t codeLength, Entry entry) {
    // Stepping by 1 << codeLength changes only the bits above the code. Code 3 of 2 bits in a
    // 128-entry table fills 3, 7, 11 and so on to 127. No row overwrites another's entries, since
    // no code is the start of another.
    for (uint32_t peek = code; peek < Peeks; peek += 1u << codeLength) index[peek] = entry;
}

// One entry per peek of `Peeks` values: for each row, every peek whose low
// bits are the row's code gets the entry `entryOf` makes of that row.
template <typename Entry, std::size_t Peeks, std::size_t Rows, typename EntryOf>
constexpr std::array<Entry, Peeks> byCode(const std::array<DclCodeEntry, Rows>& rows, EntryOf entryOf) {
    // Starts as all zeros, so a peek that no row claims stays 0, which is what everyPeekCoded
    // looks for.
    std::array<Entry, Peeks> index{};
    for (std::size_t row = 0; rows[row].codeLength != kDclTerminatorLength; ++row)
        fillPeeks(index, rows[row].code, rows[row].codeLength, static_cast<Entry>(entryOf(rows[row], row)));
    return index;
}

// The row itself, packed as dcl_index.h says (0 where no row matches).
template <int PeekBits, std::size_t Rows>
constexpr std::array<uint32_t, (1u << PeekBits)> buildIndex(const std::array<DclCodeEntry, Rows>& rows) {
    return byCode<uint32_t, (1u << PeekBits)>(rows, [](const DclCodeEntry& r, std::size_t row) {
        // Length row 0 (value 3, 2 bits) becomes 0x00030200. The row number has 8 bits, enough for
        // the 16 and 64 rows this is used with.
        return static_cast<uint32_t>(row) | uint32_t{r.codeLength} << 8 | uint32_t{r.value} << 16;
    });
}

// Every 13-bit literal peek: the bits the literal takes with its flag, and
// the value of the row whose code the peek's low bits are.
constexpr std::array<uint16_t, 1u << kDclLiteralPeek> buildLiteralIndex() {
    return byCode<uint16_t, (1u << kDclLiteralPeek)>(kLiteralRowsBuilt, [](const DclCodeEntry& r, std::size_t) {
        // A space (0x20, 4 bits) becomes 0x2005: 5 bits with the flag, then the value.
        // dclIndexLiteral takes the flag off again and moves the fields to the common layout,
        // giving 0x00200400.
        return static_cast<uint16_t>((1 + r.codeLength) | r.value << 8);
    });
}

// The inverse of the value column, for callers whose literal entry has no row. The 256 rows hold
// each byte value once, so every slot is set and every row number fits in a byte.
constexpr std::array<uint8_t, 256> buildLiteralRows() {
    std::array<uint8_t, 256> rowOf{};
    for (std::size_t row = 0; kLiteralRowsBuilt[row].codeLength != kDclTerminatorLength; ++row)
        rowOf[kLiteralRowsBuilt[row].value] = static_cast<uint8_t>(row);
    return rowOf;
}

constexpr std::array<uint64_t, 256> buildCopyHeads(uint32_t dictionaryBits) {
    const auto headOf = [dictionaryBits](const DclCodeEntry& r, std::size_t) {
        const uint32_t extraStart = 1 + uint32_t{r.codeLength};
        const uint32_t extra = static_cast<uint32_t>(dclExtraBits(r.value));
        const uint32_t base = dclBaseLength(r.value);
        // The distance row gives 6 high bits, so 2 low bits let a 2-byte copy reach 256 bytes
        // back, and 6 let a longer one reach 4096. Base 2 has no extra bits, so testing the base
        // is testing the length.
        const uint32_t low = base == 2 ? 2 : dictionaryBits;
        const uint32_t distanceStart = extraStart + extra;
        // For length row 0x100A (5-bit code, 1 extra bit) and size 6, the fields are 7, 13, 6, 1,
        // 6 and base 10. The low count and the base are widened before their shifts, which would
        // not fit 32 bits.
        return distanceStart | (distanceStart + low) << 8 | extraStart << 16 | extra << 24 | uint64_t{low} << 32 |
               uint64_t{base} << 48;
    };
    const auto byLengthCode = byCode<uint64_t, (1u << kDclLengthPeek)>(kLengthRowsBuilt, headOf);
    // The flag (1) in bit 0, the length code above it.
    std::array<uint64_t, 256> heads{};
    // Only odd slots are filled. Even ones have the flag bit clear, meaning a literal, and stay 0.
    for (uint32_t peek = 0; peek < byLengthCode.size(); ++peek) heads[peek << 1 | 1] = byLengthCode[peek];
    return heads;
}

// Tries every length row, extra-bit value and distance row, and enters those combinations whose
// codes fit the peek. A filled entry is never 0, because its bit count includes the flag, so 0 can
// safely mean that the copy needs the longer way.
constexpr std::array<uint16_t, 1u << kDclWholeCopyPeek> buildWholeCopies(uint32_t dictionaryBits) {
    std::array<uint16_t, 1u << kDclWholeCopyPeek> copies{};
    for (std::size_t l = 0; kLengthRowsBuilt[l].codeLength != kDclTerminatorLength; ++l) {
        const DclCodeEntry& lengthRow = kLengthRowsBuilt[l];
        const uint32_t extra = static_cast<uint32_t>(dclExtraBits(lengthRow.value));
        for (uint32_t extraBits = 0; extraBits < (1u << extra); ++extraBits) {
            const uint32_t length = dclBaseLength(lengthRow.value) + extraBits;
            // Lengths rise with extraBits, so the rest of this row is too long as well. Row 0x3010
            // enters only its length 16. The limit keeps the length less 2 within its 4 bits.
            if (length > kDclWholeCopyLongest) break;
            const uint32_t low = length == 2 ? 2 : dictionaryBits;
            for (std::size_t d = 0; kDistanceRowsBuilt[d].codeLength != kDclTerminatorLength; ++d) {
                const DclCodeEntry& distanceRow = kDistanceRowsBuilt[d];
                const uint32_t codeBits = lengthRow.codeLength + extra + distanceRow.codeLength;
                // Length 16 takes 5 code and 3 extra bits, so it fits with distance codes of up to
                // 5 bits; with longer ones its peeks stay 0.
                if (codeBits > kDclWholeCopyPeek) continue;
                // Stream order from bit 0 up: length code, extra bits, distance code. Length 3
                // with distance row 0 gives 3 | 3 << 2 = 15 in 4 bits; at size 6 its entry is 11 |
                // 1 << 6 = 0x4B, written at every peek whose low 4 bits are 15.
                const uint32_t codes = lengthRow.code | extraBits << lengthRow.codeLength |
                                       distanceRow.code << (lengthRow.codeLength + extra);
                fillPeeks(copies, codes, codeBits,
                          static_cast<uint16_t>((1 + codeBits + low) | (length - 2) << 6 |
                                                uint32_t{distanceRow.value} << 10));
            }
        }
    }
    return copies;
}

// Unlike kDclDistanceIndex, this drops the row number and puts the code length lowest. Value 63
// with its 8-bit code becomes 0x003F0008.
constexpr std::array<uint32_t, 1u << kDclDistancePeek> buildDistanceCodes() {
    return byCode<uint32_t, (1u << kDclDistancePeek)>(kDistanceRowsBuilt, [](const DclCodeEntry& r, std::size_t) {
        return uint32_t{r.codeLength} | uint32_t{r.value} << 16;
    });
}

// Every peek has its entry: each of the three codes is complete, so a
// decoder that reads by index never meets bits that are no code.
template <typename Index>
constexpr bool everyPeekCoded(const Index& index, uint32_t lengthMask) {
    // Tests the length field alone, because a value or row number of 0 is legitimate while a
    // matched row has a length of at least 1.
    for (const auto entry : index)
        if ((entry & lengthMask) == 0) return false;
    return true;
}

// Every peek that starts with a copy's flag has its head, for each size.
constexpr bool everyCopyHeaded(const std::array<uint64_t, 256>& heads) {
    // Visits odd peeks only, as the even ones are literals and rightly 0. The mask covers the
    // distance code's start, which is at least 3 in a filled head: the flag and a 2-bit length
    // code.
    for (uint32_t peek = 1; peek < heads.size(); peek += 2)
        if ((heads[peek] & 0x3F) == 0) return false;
    return true;
}

}  // namespace

alignas(64) const std::array<uint16_t, 1u << kDclLiteralPeek> kDclLiteralIndex = buildLiteralIndex();
const std::array<uint8_t, 256> kDclLiteralRowOfValue = buildLiteralRows();
alignas(64) const std::array<uint32_t, 1u << kDclLengthPeek> kDclLengthIndex = buildIndex<kDclLengthPeek>(kLengthRowsBuilt);
alignas(64) const std::array<uint32_t, 1u << kDclDistancePeek> kDclDistanceIndex =
    buildIndex<kDclDistancePeek>(kDistanceRowsBuilt);
// Slot 0 is for size 4, so a reader subtracts kDclFastDictionaryFirst from the dictionary size
// first.
alignas(64) const std::array<std::array<uint64_t, 256>, kDclFastDictionaryLast - kDclFastDictionaryFirst + 1>
    kDclCopyHeads = {buildCopyHeads(4), buildCopyHeads(5), buildCopyHeads(6)};
alignas(64) const std::array<std::array<uint16_t, 1u << kDclWholeCopyPeek>,
                             kDclFastDictionaryLast - kDclFastDictionaryFirst + 1>
    kDclWholeCopies = {buildWholeCopies(4), buildWholeCopies(5), buildWholeCopies(6)};
// The two lists above are written by hand. If the range grew without them, the added slots would
// be filled with zeros and still compile.
static_assert(kDclFastDictionaryFirst == 4 && kDclFastDictionaryLast == 6, "one table of heads per size above");
alignas(64) const std::array<uint32_t, 1u << kDclDistancePeek> kDclDistanceCodes = buildDistanceCodes();

// The masks follow each layout: the low byte holds the bit count in the literal and distance-code
// tables, bits 8-15 hold it in the other two.
static_assert(everyPeekCoded(buildLiteralIndex(), 0xFF));
static_assert(everyPeekCoded(buildIndex<kDclLengthPeek>(kLengthRowsBuilt), 0xFF00));
static_assert(everyPeekCoded(buildIndex<kDclDistancePeek>(kDistanceRowsBuilt), 0xFF00));
static_assert(everyPeekCoded(buildDistanceCodes(), 0x3F));

static_assert(everyCopyHeaded(buildCopyHeads(4)) && everyCopyHeaded(buildCopyHeads(5)) &&
              everyCopyHeaded(buildCopyHeads(6)));

}  // namespace ploxen::core
