/*
 * Looks a type byte up by direct index in one table that is built at compile time. buildCatalogue
 * spreads two dense lists over a sparse array, and both lookups read that constant array, so they
 * need no setup and no call order. Gaps keep null pointers, so a byte without a type gives nullptr
 * whether it falls in a gap or past the end.
 */
#include "archive/catalogue.h"

#include <array>

namespace ploxen {
namespace {

struct TypeSlot {
    const char* name;
    const char* extension;
};

// Slots 0..27 are the older numbering (top bit clear), 128..148 the newer
// one (top bit set). Bytes 28..127 and 149..255 have no type.
constexpr int kSlotCount = 149;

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
    constexpr TypeSlot newer[] = {
        {"view", "v56"},   {"pic", "p56"},     {"script", "scr"},  {"text", "tex"},
        {"sound", "snd"},  {"memory", "mem"},  {"vocab", "voc"},   {"font", "fon"},
        {"cursor", "cur"}, {"patch", "pat"},   {"bitmap", "bmp"},  {"palette", "pal"},
        {"wave", "wav"},   {"audio", "aud"},   {"sync", "syn"},    {"message", "msg"},
        {"map", "map"},    {"heap", "hep"},    {"audio36", "a36"}, {"sync36", "s36"},
        {"xlate", "trn"},
    };
    // The bounds 28 and 21 match the list lengths and kSlotCount is 128 + 21, so a new type
    // changes its list, its bound and perhaps kSlotCount together. Byte 133 takes newer[5],
    // "memory", while byte 5 takes older[5], "etc".
    for (int i = 0; i < 28; ++i) slots[i] = older[i];
    for (int i = 0; i < 21; ++i) slots[128 + i] = newer[i];
    return slots;
}

constexpr std::array<TypeSlot, kSlotCount> kCatalogue = buildCatalogue();

}  // namespace

const char* typeName(uint8_t typeByte) {
    return typeByte < kSlotCount ? kCatalogue[typeByte].name : nullptr;
}

const char* typeExtension(uint8_t typeByte) {
    return typeByte < kSlotCount ? kCatalogue[typeByte].extension : nullptr;
}

}  // namespace ploxen
