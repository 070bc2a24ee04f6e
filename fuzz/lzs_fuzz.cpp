#include "fuzz/decoder_input.h"
#include "unpack/lzs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ploxen::fuzz::decodeInput(ploxen::lzsUnpack, data, size);
    return 0;
}
