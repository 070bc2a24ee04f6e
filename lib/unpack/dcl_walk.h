// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The walk behind dclLookup: for one peek, the rows of a code table in table
// order, shortest codes first, each compared with the peek masked to its code
// length; the first row that matches is the only one, as each table is a
// prefix code. The walk ends at the terminator (nullptr) when no row matches.
//
// The decoder finds codes by index tables instead (common/dcl_index.h): one
// load per code. The walks stay, the one-by-one walk as the reference every
// other form is tested against.
//
// Besides the one-by-one walk, vector forms compare eight rows per step with
// the processor's vector instructions. For the short tables they may compare
// the first 16 or 64 rows before taking the first match, which spares the
// mispredicted early exits. Every form finds the same row for every peek.
#pragma once

#include <cstdint>

#include "common/dcl_tables.h"

namespace ploxen::core {

enum class DclWalk : uint8_t {
    OneByOne,  // any processor
    Avx2,      // x86-64 with AVX2
    Avx512,    // x86-64 with AVX-512F
    Neon,      // ARM64
    Index,     // any processor: the index tables, no walk
    IndexAvx2, // the same, built for x86-64 with AVX2 and BMI2
};

constexpr DclWalk kDclWalks[] = {DclWalk::OneByOne, DclWalk::Avx2,  DclWalk::Avx512,
                                 DclWalk::Neon,     DclWalk::Index, DclWalk::IndexAvx2};

const char* dclWalkName(DclWalk walk);

// Whether this build and this processor can run the walk.
bool dclWalkAvailable(DclWalk walk);

// The fastest form available: the index, built for AVX2 and BMI2 where the
// processor has them. A caller forces the portable build by asking for
// DclWalk::Index by name.
DclWalk dclBestWalk();

const DclCodeEntry* dclMatchOneByOne(DclCodeTable table, uint32_t peek);

// Whether a vector form may compare `rowsAhead` rows of `table` at once:
// they must lie within its rows, terminator and padding.
bool dclRowsAheadFit(DclCodeTable table, int rowsAhead);

// The row that `walk` finds for `peek`. `rowsAhead` (0, 16 or 64, at most
// the table's row count) is how many leading rows a vector form compares
// before it takes the first match; the one-by-one walk ignores it, and is
// taken where the table is too short for the rows asked. The index form
// knows the three tables of the format; any other is walked one by one.
const DclCodeEntry* dclMatchWith(DclWalk walk, DclCodeTable table, uint32_t peek, int rowsAhead);

}  // namespace ploxen::core
