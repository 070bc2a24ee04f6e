// The two forms of the table walk behind dclLookup. Both compare the rows in
// table order, shortest codes first, with the peek masked to each row's code
// length, and return the first row that matches (nullptr at the terminator).
// The wide form compares eight rows per step where the processor has 512-bit
// vectors; the decoder picks it when it can.
#pragma once

#include <cstdint>

#include "unpack/dcl_tables.h"

namespace ploxen {

const DclCodeEntry* dclMatchOneByOne(DclCodeTable table, uint32_t peek);

// The wide forms, only where dclCanMatchEightAtOnce() is true. The "ahead"
// forms compare the first 16 or 64 rows before taking the first match, for
// tables of at least that many rows (the length and distance tables).
bool dclCanMatchEightAtOnce();
const DclCodeEntry* dclMatchEightAtOnce(DclCodeTable table, uint32_t peek);
const DclCodeEntry* dclMatchSixteenAhead(DclCodeTable table, uint32_t peek);
const DclCodeEntry* dclMatchSixtyFourAhead(DclCodeTable table, uint32_t peek);

}  // namespace ploxen
