// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "tests/support/sample_data.h"

#include <random>
#include <string>

namespace ploxen::test {

// Builds byte vectors of exactly the requested size from a seeded std::mt19937, whose sequence the
// C++ standard fixes, so the same size and seed give the same bytes again. The three generators
// share no state. The order and number of random draws are part of the result: adding, removing or
// moving one changes the data for existing seeds.
std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<uint8_t> textLikeBytes(size_t size, uint32_t seed) {
    static const char* const kWords[] = {
        "the",   "room",  "door",  "open",   "castle", "king",  "you",    "see",   "a",     "small",
        "key",   "look",  "north", "west",   "is",     "there", "nothing", "here", "take",  "lamp",
        "old",   "man",   "says",  "hello",  "to",     "of",    "and",    "in",    "with",  "window",
        "quest", "sword", "gold",  "dragon", "river",  "path",  "forest", "dark",  "light", "stairs",
    };
    constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        // Sentences have 3 to 11 words.
        const int words = 3 + static_cast<int>(random() % 9);
        for (int w = 0; w < words; ++w) {
            std::string word = kWords[random() % kWordCount];
            // Maps 'd' to 'D'; it relies on the words starting with a lowercase ASCII letter.
            if (w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
            text += word;
            text += w + 1 < words ? " " : (random() % 4 == 0 ? "?\r\n" : ".\r\n");
        }
    }
    // The last sentence usually overshoots, so the cut may fall inside a word or line end.
    text.resize(size);
    return {text.begin(), text.end()};
}

std::vector<uint8_t> repetitiveBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const uint8_t value = static_cast<uint8_t>(random() % 4);
        const size_t run = 1 + random() % 3000;
        // The size check guarantees that a pattern of 2 to 7 bytes lies within the data so far.
        if (random() % 3 == 0 && bytes.size() > 8) {
            const size_t pattern = 2 + random() % 6;  // a short repeating pattern
            // Copying from a fixed distance repeats the tail: after 1, 2 a pattern of 2 continues
            // 1, 2, 1, 2.
            for (size_t i = 0; i < run && bytes.size() < size; ++i)
                bytes.push_back(bytes[bytes.size() - pattern]);
        } else {
            for (size_t i = 0; i < run && bytes.size() < size; ++i) bytes.push_back(value);
        }
    }
    return bytes;
}

}  // namespace ploxen::test
