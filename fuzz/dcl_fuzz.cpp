#include "fuzz/decoder_input.h"
#include "unpack/dcl.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return ploxen::fuzz::silenceStandardOutput(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ploxen::fuzz::decodeInput(ploxen::dclExplode, data, size);
    return 0;
}
