// SPDX-FileCopyrightText: 2027 The ploxen authors
// SPDX-License-Identifier: MIT
// Four 32-bit integers worked on at once: the compilers make them the
// target's vector instructions (SSE2, NEON, WebAssembly's SIMD where it is
// on). The optimal parse prices four lengths of a copy in one step with
// them.
#pragma once

#include <cstdint>
#include <cstring>

namespace ploxen::core::pack {

typedef int32_t Lanes __attribute__((vector_size(16)));

// Whether the target has the instructions: without them (32-bit ARM
// without NEON, WebAssembly without its SIMD) each lane is a step of its
// own with the masking beside, slower than one length at a time.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
inline constexpr bool kLanesInHardware = true;
#else
inline constexpr bool kLanesInHardware = false;
#endif

inline Lanes loadLanes(const int32_t* from) {
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

inline void storeLanes(int32_t* to, Lanes lanes) { std::memcpy(to, &lanes, sizeof lanes); }

// Each lane of `yes` where `mask` is all ones, of `no` where it is 0.
inline Lanes chooseLanes(Lanes mask, Lanes yes, Lanes no) { return (yes & mask) | (no & ~mask); }

}  // namespace ploxen::core::pack
