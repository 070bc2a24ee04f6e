// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include <array>
#include <cstdio>
#include <cstring>

#include "archive/catalogue.h"

namespace ploxen::core {
namespace {

// Turns a resource's type byte into the name, extension and leading bytes it is saved with. One
// table, built at compile time and indexed by the whole byte, answers both lookups, and
// outputFileName builds on the extension lookup. typeHeader works from the byte alone. Nothing
// here changes at run time, so calls may come in any order.
struct TypeSlot {
    const char* name;
    const char* extension;
};

// Slots 0..27 are the older numbering (top bit clear), 128..148 the newer
// one (top bit set). Bytes 28..127 and 149..255 have no type.
constexpr int kSlotCount = 149;

// Value-initialised slots hold null pointers, so the gap 28..127 reads as "no type" without a
// check of its own.
constexpr std::array<TypeSlot, kSlotCount> buildCatalogue() {
    std::array<TypeSlot, kSlotCount> slots{};
    constexpr TypeSlot older[] = {
        {"view", "v56"},    {"pic", "p56"},          {"script", "scr"}, {"text", "tex"},
        {"sound", "snd"},   {"etc", "etc"},          {"vocab", "voc"},  {"font", "fon"},
        {"cursor", "cur"},  {"patch", "pat"},        {"bitmap", "bmp"}, {"palette", "pal"},
        {"audio", "au2"},   {"audio", "aud"},        {"sync", "syn"},   {"message", "msg"},
        {"map", "map"},     {"heap", "hep"},         {"chunk", "chk"},  {"audio36", "a36"},
        {"sync36", "s36"},  {"translation", "trn"},  {"robot", "rbt"},  {"vmd", "vmd"},
        {"duck", "duk"},    {"clut", "clu"},         {"targa", "tga"},  {"zzz", "zzz"},
    };
    // Position is the type number, and the two lists diverge: 18 is "chunk", but 128 + 18 = 146 is
    // "audio36".
    constexpr TypeSlot newer[] = {
        {"view", "v56"},   {"pic", "p56"},     {"script", "scr"},  {"text", "tex"},
        {"sound", "snd"},  {"memory", "mem"},  {"vocab", "voc"},   {"font", "fon"},
        {"cursor", "cur"}, {"patch", "pat"},   {"bitmap", "bmp"},  {"palette", "pal"},
        {"wave", "wav"},   {"audio", "aud"},   {"sync", "syn"},    {"message", "msg"},
        {"map", "map"},    {"heap", "hep"},    {"audio36", "a36"}, {"sync36", "s36"},
        {"xlate", "trn"},
    };
    // Both bounds must match the row counts: a row added without raising its bound is silently
    // left out.
    for (int i = 0; i < 28; ++i) slots[i] = older[i];
    for (int i = 0; i < 21; ++i) slots[128 + i] = newer[i];
    return slots;
}

constexpr std::array<TypeSlot, kSlotCount> kCatalogue = buildCatalogue();

}  // namespace

const char* typeName(uint8_t typeByte) noexcept {
    return typeByte < kSlotCount ? kCatalogue[typeByte].name : nullptr;
}

const char* typeExtension(uint8_t typeByte) noexcept {
    return typeByte < kSlotCount ? kCatalogue[typeByte].extension : nullptr;
}

size_t outputFileName(uint16_t id, uint8_t typeByte, char* name, size_t size) noexcept {
    char text[kOutputFileNameSize];
    const char* extension = typeExtension(typeByte);
    // The longest result, such as "65535.x3c", takes 10 bytes with its NUL.
    const int length = extension != nullptr ? std::snprintf(text, sizeof text, "%d.%s", id, extension)
                                            : std::snprintf(text, sizeof text, "%d.x%02x", id, typeByte);
    const size_t written = length > 0 ? static_cast<size_t>(length) : 0;
    // A name that doesn't fit is not written at all, yet its length is still returned, so a null
    // `name` measures it.
    if (name != nullptr && written < size) std::memcpy(name, text, written + 1);
    return written;
}

size_t typeHeader(uint8_t typeByte, uint8_t* header) noexcept {
    // The 12 bytes not listed are zero.
    static constexpr uint8_t kViewHeader[26] = {0x80, 0x80, 0x00, 0x00, 0x40, 0x01, 0xC8, 0x00, 0x05,
                                                0x00, 0x06, 0x00, 0x00, 0x01};
    static constexpr uint8_t kPicHeader[4] = {0x81, 0x81, 0x00, 0x00};
    // Dropping the top bit gives 0x00 and 0x80 the same view header.
    switch (typeByte & 0x7F) {
    case 0:
        std::memcpy(header, kViewHeader, sizeof kViewHeader);
        return sizeof kViewHeader;
    case 1:
        std::memcpy(header, kPicHeader, sizeof kPicHeader);
        return sizeof kPicHeader;
    default:
        // Both numberings save with the top bit set: 0x02 and 0x82 each give 0x82, 0x00.
        header[0] = static_cast<uint8_t>(typeByte | 0x80);
        header[1] = 0x00;
        return 2;
    }
}

}  // namespace ploxen::core
