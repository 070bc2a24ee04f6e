// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// One run of ploxen-stream: the input read in chunks, through the library's
// streaming decoder, to the output, in memory that does not grow with the
// stream.
#pragma once

namespace ploxen::stream {

constexpr int kExitDone = 0;     // the stream reached its end marker
constexpr int kExitDamaged = 1;  // damaged, or not a stream of the format
constexpr int kExitTrouble = 2;  // usage, file or I/O error

int runStream(int argc, const char* const* argv);

}  // namespace ploxen::stream
