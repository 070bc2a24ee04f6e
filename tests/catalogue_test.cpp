// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "archive/catalogue.h"

namespace ploxen::core {
namespace {

// Checks the lookup from a one-byte type to a name and a three-letter extension. One test samples
// numbers from the low range and from the range that starts at 128; the other walks the whole byte
// range to fix which numbers are known. The two ranges do not mirror each other: 5 is etc, while
// 133 (128 + 5) is memory.
struct TypeCase {
    int type;
    const char* name;
    const char* extension;
};

TEST(Catalogue, NamesAndExtensionsOfBothNumberings) {
    const TypeCase cases[] = {
        {0, "view", "v56"},       {128, "view", "v56"},     {1, "pic", "p56"},       {129, "pic", "p56"},
        {12, "audio", "au2"},     {13, "audio", "aud"},     {141, "audio", "aud"},   {5, "etc", "etc"},
        {133, "memory", "mem"},   {140, "wave", "wav"},     {21, "translation", "trn"},
        {148, "xlate", "trn"},    {18, "chunk", "chk"},     {146, "audio36", "a36"}, {147, "sync36", "s36"},
        {16, "map", "map"},       {23, "vmd", "vmd"},       {27, "zzz", "zzz"},      {144, "map", "map"},
        {19, "audio36", "a36"},   {20, "sync36", "s36"},    {26, "targa", "tga"},    {2, "script", "scr"},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        // A null name has to end the test here, since building a std::string from null is
        // undefined.
        ASSERT_NE(typeName(static_cast<uint8_t>(c.type)), nullptr);
        EXPECT_EQ(std::string(typeName(static_cast<uint8_t>(c.type))), c.name);
        EXPECT_EQ(std::string(typeExtension(static_cast<uint8_t>(c.type))), c.extension);
    }
}

TEST(Catalogue, EveryByteHasBothStringsOrNeither) {
    for (int type = 0; type < 256; ++type) {
        SCOPED_TRACE(type);
        // 28 low numbers and 21 high ones are filled; 28 to 127 and 149 to 255 must give null
        // twice.
        const bool filled = type <= 27 || (type >= 128 && type <= 148);
        EXPECT_EQ(typeName(static_cast<uint8_t>(type)) != nullptr, filled);
        EXPECT_EQ(typeExtension(static_cast<uint8_t>(type)) != nullptr, filled);
        if (filled) {
            EXPECT_EQ(std::string(typeExtension(static_cast<uint8_t>(type))).size(), 3u);
        }
    }
}

}  // namespace
}  // namespace ploxen::core
