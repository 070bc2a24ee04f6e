#include <cstdio>

#include "fuzz/decoder_input.h"
#include "unpack/lzs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;  // the decoder's messages
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ploxen::fuzz::decodeInput(ploxen::lzsUnpack, data, size);
    return 0;
}
