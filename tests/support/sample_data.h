// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Deterministic test data: text-like, random and highly repetitive bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ploxen::test {

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed);
std::vector<uint8_t> textLikeBytes(size_t size, uint32_t seed);
std::vector<uint8_t> repetitiveBytes(size_t size, uint32_t seed);

}  // namespace ploxen::test
