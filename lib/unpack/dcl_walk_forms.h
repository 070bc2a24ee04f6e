// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The vector forms of the table walk, inlined into the decoder's item loop
// built for each instruction set. Internal to the DCL decoder.
//
// A row is 8 bytes: the code in bytes 0-3, the code length in byte 4 and the
// value in bytes 6-7. A step takes eight rows, masks the peek to each row's
// code length (a length of 0xFF gives a full mask), compares it with each
// code, and marks the rows that match or are a terminator: the first marked
// row in table order ends the walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/dcl_tables.h"

// The vector forms this build holds. The NEON form's de-interleaving loads
// find a row's code length in byte 4 only on a little-endian processor, so
// big-endian ARM64 keeps the one-by-one walk.
#if defined(__x86_64__)
#define PLOXEN_WALK_X86 1
#elif defined(__aarch64__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define PLOXEN_WALK_NEON 1
#endif

#if defined(PLOXEN_WALK_X86)
// GCC 12's AVX-512 intrinsics start some results from an undefined vector,
// which its own uninitialized-use warnings then flag inside the headers
// wherever they are inlined; this header is included by the decoder alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#elif defined(PLOXEN_WALK_NEON)
#include <arm_neon.h>
#endif

namespace ploxen::core::walk {

static_assert(sizeof(DclCodeEntry) == 8 && offsetof(DclCodeEntry, codeLength) == 4,
              "a row must fill 8 bytes: code in bytes 0-3, length in byte 4");

inline const DclCodeEntry* rowOrNone(const DclCodeEntry* row) {
    return row->codeLength == kDclTerminatorLength ? nullptr : row;
}

// Walks eight rows per step, `Groups` steps at once before the first mark is
// taken, then one step at a time. `Hits` gives the marks of eight rows.
template <int Groups, typename Hits>
inline const DclCodeEntry* walkGroups(DclCodeTable row, Hits hits) {
    static_assert(Groups >= 1 && Groups <= 8);
    uint64_t marks = 0;
    for (int group = 0; group < Groups; ++group) marks |= uint64_t{hits(row + 8 * group)} << (8 * group);
    if (marks != 0) return rowOrNone(row + __builtin_ctzll(marks));
    for (row += 8 * Groups;; row += 8)
        if (const unsigned m = hits(row)) return rowOrNone(row + __builtin_ctz(m));
}

#if defined(PLOXEN_WALK_X86)

// AVX-512: one 64-bit lane per row.
__attribute__((target("avx512f"))) inline unsigned avx512Hits(DclCodeTable row, uint32_t peek) {
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i rows = _mm512_loadu_si512(row);
    const __m512i lengths = _mm512_and_si512(_mm512_srli_epi64(rows, 32), _mm512_set1_epi64(0xFF));
    const __m512i masks = _mm512_sub_epi64(_mm512_sllv_epi64(one, lengths), one);
    const __mmask8 hit = _mm512_cmpeq_epi64_mask(_mm512_and_si512(_mm512_set1_epi64(peek), masks),
                                                 _mm512_and_si512(rows, _mm512_set1_epi64(0xFFFFFFFF)));
    const __mmask8 end = _mm512_cmpeq_epi64_mask(lengths, _mm512_set1_epi64(kDclTerminatorLength));
    return static_cast<unsigned>(hit | end);
}

template <int Groups>
__attribute__((target("avx512f"))) inline const DclCodeEntry* avx512Walk(DclCodeTable row, uint32_t peek) {
    return walkGroups<Groups>(row, [peek](DclCodeTable r) __attribute__((target("avx512f"))) {
        return avx512Hits(r, peek);
    });
}

// AVX2: the codes and the lengths of eight rows gathered into 32-bit lanes.
// The shuffle leaves the rows in the order 0 1 4 5 2 3 6 7, which the mark
// bits are put back from.
__attribute__((target("avx2"))) inline unsigned avx2Hits(DclCodeTable row, uint32_t peek) {
    const __m256 low = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)));
    const __m256 high = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4)));
    const __m256i codes = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i lengths = _mm256_and_si256(_mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))),
                                             _mm256_set1_epi32(0xFF));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i masks = _mm256_sub_epi32(_mm256_sllv_epi32(one, lengths), one);
    const __m256i hit = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(peek)), masks), codes);
    const __m256i end = _mm256_cmpeq_epi32(lengths, _mm256_set1_epi32(kDclTerminatorLength));
    const unsigned m = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(hit, end))));
    return (m & 0xC3) | ((m & 0x0C) << 2) | ((m & 0x30) >> 2);
}

template <int Groups>
__attribute__((target("avx2"))) inline const DclCodeEntry* avx2Walk(DclCodeTable row, uint32_t peek) {
    return walkGroups<Groups>(row, [peek](DclCodeTable r) __attribute__((target("avx2"))) {
        return avx2Hits(r, peek);
    });
}

#elif defined(PLOXEN_WALK_NEON)

// NEON: a de-interleaving load puts the codes of four rows in one vector and
// their lengths in another; the marks are narrowed to one byte per row.
inline uint32x4_t neonHitsOfFour(DclCodeTable row, uint32x4_t peek) {
    const uint32x4x2_t rows = vld2q_u32(reinterpret_cast<const uint32_t*>(row));
    const uint32x4_t lengths = vandq_u32(rows.val[1], vdupq_n_u32(0xFF));
    const uint32x4_t one = vdupq_n_u32(1);
    const uint32x4_t masks = vsubq_u32(vshlq_u32(one, vreinterpretq_s32_u32(lengths)), one);
    const uint32x4_t hit = vceqq_u32(vandq_u32(peek, masks), rows.val[0]);
    return vorrq_u32(hit, vceqq_u32(lengths, vdupq_n_u32(kDclTerminatorLength)));
}

// Bit i of the result is set when row i is marked.
inline unsigned neonHits(DclCodeTable row, uint32_t peek) {
    const uint32x4_t peeks = vdupq_n_u32(peek);
    const uint16x8_t marks = vcombine_u16(vmovn_u32(neonHitsOfFour(row, peeks)), vmovn_u32(neonHitsOfFour(row + 4, peeks)));
    const uint8x8_t bytes = vmovn_u16(marks);
    // One bit per row: each marked byte keeps its own place's bit, then the
    // bytes are summed across.
    const uint8x8_t places = {1, 2, 4, 8, 16, 32, 64, 128};
    return vaddv_u8(vand_u8(bytes, places));
}

template <int Groups>
inline const DclCodeEntry* neonWalk(DclCodeTable row, uint32_t peek) {
    return walkGroups<Groups>(row, [peek](DclCodeTable r) { return neonHits(r, peek); });
}

#endif

}  // namespace ploxen::core::walk
