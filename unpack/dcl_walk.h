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
const DclCodeEntry* dclMatchEightAtOnce(DclCodeTable table, uint32_t peek);  // only where the next is true
bool dclCanMatchEightAtOnce();

}  // namespace ploxen
