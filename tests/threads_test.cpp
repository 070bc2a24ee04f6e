// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Several threads read one open archive and decode streams at once; every
// result matches the one a single thread gets. Run under ThreadSanitizer
// in CI.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ploxen/ploxen.hpp"
#include "tests/support/archive_builder.h"
#include "tests/support/dcl_encoder.h"
#include "tests/support/lzs_encoder.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_data.h"

namespace ploxen {
namespace {

using test::Bytes;

// Compares concurrent reads and decodes with known results. Each entry is first read on the main
// thread as a reference; then four threads read all the entries through the shared handle and
// decode their share of separate DCL streams. Threads store their results in slots of their own,
// and the main thread checks them only after joining.
struct Read {
    Status status;
    Bytes bytes;
    bool operator==(const Read&) const = default;
};

Read readOne(const Archive& archive, size_t entry) {
    Buffer buffer;
    const EntryRead read = readEntryAllocated(archive, entry, buffer);
    // The bytes are copied out because the buffer ends with this call; only the produced part
    // counts.
    return {read.status, Bytes(buffer.get(), buffer.get() + read.produced)};
}

TEST(Threads, OneArchiveAndManyStreamsAtOnce) {
    // A generation-32 archive on disk, read through one handle.
    test::ArchiveBuilder b;
    b.mapFormat = 32;
    b.volumeFormat = 32;
    for (uint16_t i = 0; i < 40; ++i) {
        // Every third entry is random and the others are text-like, so the archive mixes poorly
        // and well compressible data.
        const Bytes data = i % 3 == 0 ? test::randomBytes(3000 + i * 97u, i) : test::textLikeBytes(20000 + i * 311u, i);
        b.addSmaller(static_cast<uint8_t>(i % 4), i, data, test::lzsEncode(data));
    }
    const test::ScratchDirectory dir;
    test::writeFile(dir.file("t.map"), b.map());
    test::writeFile(dir.file("t.vol"), b.volume);
    ArchiveHandle archive;
    ASSERT_EQ(openArchive(dir.file("t.map").c_str(), dir.file("t.vol").c_str(), {}, archive), Status::Ok);
    const size_t count = archiveEntries(*archive).size();
    ASSERT_EQ(count, 40u);

    // DCL streams decoded beside it.
    std::vector<Bytes> plain, packed;
    // Twelve streams cover both literal modes with dictionary sizes 4, 5 and 6, each of the six
    // pairs twice.
    for (uint32_t i = 0; i < 12; ++i) {
        plain.push_back(test::textLikeBytes(30000 + i * 1000, 100 + i));
        packed.push_back(test::dclImplode(plain.back(), i % 2 == 1, 4 + static_cast<int>(i % 3)));
    }

    std::vector<Read> alone;
    for (size_t e = 0; e < count; ++e) alone.push_back(readOne(*archive, e));

    constexpr int kThreads = 4;
    // All slots exist before the threads start, so no vector grows while shared and no lock is
    // needed.
    std::vector<std::vector<Read>> reads(kThreads, std::vector<Read>(count));
    std::vector<int> decodedRight(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the entries in its own order.
            for (size_t k = 0; k < count; ++k) {
                // 7 and 40 share no factor, so k * 7 reaches each entry once. Thread 0 starts 0,
                // 7, 14 and thread 1 starts 11, 18, 25.
                const size_t e = (k * 7 + static_cast<size_t>(t) * 11) % count;
                reads[t][e] = readOne(*archive, e);
            }
            // Thread 1 takes streams 1, 5 and 9; twelve streams over four threads make the 3
            // expected below.
            for (size_t s = static_cast<size_t>(t); s < packed.size(); s += kThreads) {
                Bytes out(plain[s].size());
                const DecodeResult r = dclExplode(packed[s].data(), packed[s].size(), out.data(), out.size());
                if (r.status == Status::Ok && out == plain[s]) ++decodedRight[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(reads[t] == alone);
        EXPECT_EQ(decodedRight[t], 3);
    }
    // Without this check, reads that all failed alike would still match.
    for (const Read& r : alone) EXPECT_EQ(r.status, Status::Ok);
}

}  // namespace
}  // namespace ploxen
