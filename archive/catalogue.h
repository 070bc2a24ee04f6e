// The resource type catalogue: a display name and a file extension for each
// directory type byte. The byte is used whole, top bit included, because the
// two archive generations number their types differently.
#pragma once

#include <cstdint>

namespace ploxen {

// The type name, or nullptr when the type byte has no slot.
const char* typeName(uint8_t typeByte);

// The three-character file extension (no dot), or nullptr when the type byte
// has no slot.
const char* typeExtension(uint8_t typeByte);

}  // namespace ploxen
