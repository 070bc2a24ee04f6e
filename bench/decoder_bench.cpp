// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Throughput of the two decoders in bytes of output per second, beside a
// plain memcpy of the same size and the inflaters of general deflate
// libraries on the same data packed at level 6: zlib's, and where they are
// installed libdeflate's and ISA-L's (whose own levels stop at 3: it
// inflates libdeflate's stream). Run: build/bench/decoder_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/sample_data.h"
#include "unpack/dcl.h"
#include "unpack/lzs.h"

#if defined(PLOXEN_BENCH_ZLIB)
#include <zlib.h>
#endif
#if defined(PLOXEN_BENCH_LIBDEFLATE)
#include <libdeflate.h>
#endif
#if defined(PLOXEN_BENCH_ISAL)
#include <isa-l/igzip_lib.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;
// 4u << 20 is 4,194,304 bytes (4 MiB). All four data sets have this size, so their throughput
// figures compare directly.
constexpr size_t kSize = 4u << 20;

// Executables and libraries of this machine, as real binary data; random
// bytes stand in where none can be read.
Bytes binaryBytes(size_t size) {
    Bytes bytes;
    // A path that can't be opened gives a stream already at its end and adds nothing, so the loop
    // just moves on to the next one. Files are read whole, and the loop stops after the first that
    // brings the total to `size`.
    for (const char* path : {"/usr/bin/cmake", "/usr/lib/x86_64-linux-gnu/libstdc++.so.6", "/usr/bin/bash"}) {
        std::ifstream in(path, std::ios::binary);
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.size() >= size) break;
    }
    // The filler makes up only the shortfall: 3 MiB read of 4 MiB wanted gets 1 MiB of random
    // bytes after it, from a fixed seed.
    if (bytes.size() < size) {
        const Bytes filler = ploxen::test::randomBytes(size - bytes.size(), 1);
        bytes.insert(bytes.end(), filler.begin(), filler.end());
    }
    // Cuts the surplus, since the last file read may run well past `size`.
    bytes.resize(size);
    return bytes;
}

// The first call builds all four sets, whichever kind it asks for, and they live until the program
// ends, so the returned references stay valid. Callers fetch their data before the timed loop,
// which keeps this cost out of the figures.
const Bytes& data(int kind) {
    static const Bytes text = ploxen::test::textLikeBytes(kSize, 1);
    static const Bytes binary = binaryBytes(kSize);
    static const Bytes repetitive = ploxen::test::repetitiveBytes(kSize, 1);
    static const Bytes random = ploxen::test::randomBytes(kSize, 1);
    switch (kind) {
    case 0: return text;
    case 1: return binary;
    case 2: return repetitive;
    default: return random;
    }
}

// The order must match the cases of data(). The index isn't checked, so `kind` must be 0 to 3,
// whereas data() takes any other value as random.
const char* kindName(int kind) {
    static const char* const names[] = {"text", "binary", "repetitive", "random"};
    return names[kind];
}

void BM_Memcpy(benchmark::State& state) {
    const Bytes& source = data(0);
    Bytes output(source.size());
    for (auto _ : state) {
        std::memcpy(output.data(), source.data(), source.size());
        // Nothing reads the copy, so without these two calls the optimizer could drop it and the
        // loop would time nothing.
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    // Bytes of output, not of packed input, are what the rate counts: 10 iterations of 4 MiB are
    // reported as 41,943,040 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

// `decoder` takes input pointer, input size, output pointer and output size, and returns a value
// with a `produced` member. The output buffer is allocated once, before the loop, so allocation
// isn't timed.
template <typename Decoder>
void runDecoder(benchmark::State& state, Decoder decoder, const Bytes& packed, const Bytes& original) {
    Bytes output(original.size());
    for (auto _ : state) {
        const size_t produced = decoder(packed.data(), packed.size(), output.data(), output.size()).produced;
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    // Compared once after the loop, outside the timing. A mismatch marks the run as failed instead
    // of letting it pass as a valid speed.
    if (output != original) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original.size()));
    // Packed size over original size: 1 MiB packed from 4 MiB shows 0.25, and data that grew in
    // packing shows more than 1.
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(original.size());
}

void BM_Lzs(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    state.SetLabel(kindName(kind));
    // Packing happens here, ahead of the timed loop in runDecoder.
    const Bytes packed = ploxen::test::lzsEncode(data(kind));
    runDecoder(state, ploxen::core::lzsUnpack, packed, data(kind));
}

// The last argument picks the table walk (an index into kDclWalks); a walk
// the processor lacks is skipped.
void BM_Dcl(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool coded = state.range(1) != 0;
    // The dictionary size as a power of two, 64 << k bytes: 4 gives 1 KiB, 5 gives 2 KiB, 6 gives
    // 4 KiB.
    const int k = static_cast<int>(state.range(2));
    const ploxen::core::DclWalk walk = ploxen::core::kDclWalks[state.range(3)];
    if (!ploxen::core::dclWalkAvailable(walk)) {
        // SkipWithError only marks the run and doesn't leave the function, so the return is needed
        // to keep the walk from being run.
        state.SkipWithError("walk not available on this processor");
        return;
    }
    state.SetLabel(std::string(kindName(kind)) + (coded ? " coded" : " plain") + " k=" + std::to_string(k) + " " +
                   ploxen::core::dclWalkName(walk));
    const Bytes packed = ploxen::test::dclImplode(data(kind), coded, k);
    // Binds the walk, which leaves the four-argument call that runDecoder makes.
    auto decoder = [walk](const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
        return ploxen::core::dclExplodeWith(walk, in, inSize, out, outSize);
    };
    runDecoder(state, decoder, packed, data(kind));
}

#if defined(PLOXEN_BENCH_ZLIB)
// zlib's inflate, one call for the whole buffer, as the floor to reach.
void BM_Zlib(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    state.SetLabel(std::string(kindName(kind)) + " zlib level 6");
    const Bytes& original = data(kind);
    // The worst-case packed size, used as the buffer's capacity. compress2 replaces it with the
    // real length, to which the buffer is then cut.
    uLongf packedSize = compressBound(original.size());
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, original.data(), original.size(), 6) != Z_OK) {
        state.SkipWithError("zlib could not pack");
        return;
    }
    packed.resize(packedSize);
    Bytes output(original.size());
    for (auto _ : state) {
        // Set again in each iteration because uncompress reads it as the room available and
        // overwrites it with the length produced.
        uLongf produced = output.size();
        uncompress(output.data(), &produced, packed.data(), packed.size());
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    if (output != original) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original.size()));
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(original.size());
}
BENCHMARK(BM_Zlib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#endif

#if defined(PLOXEN_BENCH_LIBDEFLATE) || defined(PLOXEN_BENCH_ISAL)
// A raw deflate stream of the data, made by libdeflate at level 6.
Bytes deflated(const Bytes& original) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    Bytes packed(libdeflate_deflate_compress_bound(compressor, original.size()));
    // The argument is evaluated before resize runs, so packed.size() inside it is still the full
    // bound; the vector then shrinks to the length the compressor returned.
    packed.resize(libdeflate_deflate_compress(compressor, original.data(), original.size(), packed.data(),
                                              packed.size()));
    libdeflate_free_compressor(compressor);
    return packed;
}

// One whole-buffer inflate per iteration; `inflate` returns whether it
// produced the whole output.
template <typename Inflate>
void runInflate(benchmark::State& state, const char* library, Inflate inflate) {
    const int kind = static_cast<int>(state.range(0));
    state.SetLabel(std::string(kindName(kind)) + " " + library + ", libdeflate level 6");
    const Bytes& original = data(kind);
    const Bytes packed = deflated(original);
    Bytes output(original.size());
    bool whole = true;
    for (auto _ : state) {
        // inflate stands on the left so that it runs in every iteration. With `whole` first, one
        // failure would short-circuit the rest and the loop would time empty passes.
        whole = inflate(packed, output) && whole;
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    if (!whole || output != original) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original.size()));
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(original.size());
}
#endif

#if defined(PLOXEN_BENCH_LIBDEFLATE)
void BM_Libdeflate(benchmark::State& state) {
    // One decompressor serves all iterations, so its allocation stays out of the timing.
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    runInflate(state, "libdeflate", [decompressor](const Bytes& packed, Bytes& output) {
        size_t produced = 0;
        // With a pointer for the actual length, libdeflate reports success even when the stream
        // ends short of the buffer, hence the separate check of `produced`.
        return libdeflate_deflate_decompress(decompressor, packed.data(), packed.size(), output.data(), output.size(),
                                             &produced) == LIBDEFLATE_SUCCESS &&
               produced == output.size();
    });
    libdeflate_free_decompressor(decompressor);
}
BENCHMARK(BM_Libdeflate)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#endif

#if defined(PLOXEN_BENCH_ISAL)
void BM_Isal(benchmark::State& state) {
    static inflate_state inflater;  // large: kept out of the stack
    runInflate(state, "ISA-L igzip", [](const Bytes& packed, Bytes& output) {
        // The state is static and still holds the previous iteration's finished stream, so it must
        // be reset before the new pointers and sizes are set.
        isal_inflate_init(&inflater);
        // Selects raw deflate, with no gzip or zlib wrapper, which is what deflated() makes.
        inflater.crc_flag = ISAL_DEFLATE;
        inflater.next_in = const_cast<uint8_t*>(packed.data());
        inflater.avail_in = static_cast<uint32_t>(packed.size());
        inflater.next_out = output.data();
        inflater.avail_out = static_cast<uint32_t>(output.size());
        return isal_inflate(&inflater) == ISAL_DECOMP_OK && inflater.total_out == output.size();
    });
}
BENCHMARK(BM_Isal)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#endif

// The streaming decoders, fed 64 KiB of input at a time with 64 KiB of
// output room each time, as ploxen-stream runs them; the room is the next
// 64 KiB of the output, so that only the decoder's own copies count.
void runStreaming(benchmark::State& state, ploxen::core::Codec format, const Bytes& packed, const Bytes& original) {
    constexpr size_t kChunk = 64 * 1024;
    // The extra chunk keeps a full 64 KiB of room inside the buffer even when `made` has reached
    // the original size.
    Bytes output(original.size() + kChunk);
    for (auto _ : state) {
        // A new unpacker for each iteration, so creating and destroying it is part of the measured
        // time.
        ploxen::core::UnpackerHandle unpacker;
        ploxen::core::createUnpacker(format, unpacker);
        size_t taken = 0;
        size_t made = 0;
        for (;;) {
            // With 100,000 packed bytes and 65,536 taken, the piece is 34,464 and the last
            // argument below turns true. Once everything is taken the piece is 0 and that argument
            // stays true, so the decoder can still hand over remaining output.
            const size_t piece = std::min(kChunk, packed.size() - taken);
            const ploxen::core::StreamStep step = ploxen::core::unpackStream(
                *unpacker, packed.data() + taken, piece, output.data() + made, kChunk, taken + piece == packed.size());
            // Advances by what the step really consumed, not by the piece offered, so input the
            // decoder left over is offered again.
            taken += step.consumed;
            made += step.produced;
            if (step.finished) break;
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    // Only the original's length is compared, because the buffer is one chunk longer than the
    // data.
    if (!std::equal(original.begin(), original.end(), output.begin())) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original.size()));
}

void BM_LzsStream(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    state.SetLabel(kindName(kind));
    runStreaming(state, ploxen::core::Codec::Lzs, ploxen::test::lzsEncode(data(kind)), data(kind));
}

void BM_DclStream(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool coded = state.range(1) != 0;
    const int k = static_cast<int>(state.range(2));
    // The walk in the label is the one dclBestWalk() reports; unlike BM_Dcl, this benchmark takes
    // no walk argument.
    state.SetLabel(std::string(kindName(kind)) + (coded ? " coded" : " plain") + " k=" + std::to_string(k) + " " +
                   ploxen::core::dclWalkName(ploxen::core::dclBestWalk()));
    runStreaming(state, ploxen::core::Codec::Dcl, ploxen::test::dclImplode(data(kind), coded, k), data(kind));
}

}  // namespace

BENCHMARK(BM_LzsStream)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// 3 kinds x 2 x 3 dictionary sizes make 18 runs. Kind 3, random data, is left out here and in
// BM_Dcl.
BENCHMARK(BM_DclStream)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {4, 5, 6}})
    ->ArgNames({"data", "coded", "k"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lzs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// CreateDenseRange includes its upper end, hence the - 1. Each walk adds 18 runs, so a new entry
// in kDclWalks is measured without a change here.
BENCHMARK(BM_Dcl)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {4, 5, 6}, benchmark::CreateDenseRange(0, std::size(ploxen::core::kDclWalks) - 1, 1)})
    ->ArgNames({"data", "coded", "k", "walk"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
