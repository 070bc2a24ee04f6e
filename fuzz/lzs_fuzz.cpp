// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "fuzz/decoder_input.h"
#include "unpack/lzs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ploxen::core::fuzz::decodeInput(ploxen::core::lzsUnpack, data, size);
    return 0;
}
