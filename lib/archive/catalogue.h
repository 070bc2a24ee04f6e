// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The resource types: a display name and a file extension for each
// directory type byte, and what a saved resource is named and headed with.
// The byte is used whole, top bit included, because the two archive
// generations number their types differently.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ploxen::core {

// The type name, or nullptr when the type byte has none.
const char* typeName(uint8_t typeByte) noexcept;

// The three-character file extension (no dot), or nullptr when the type
// byte has none.
const char* typeExtension(uint8_t typeByte) noexcept;

// The file name a resource is saved under, "<id>.<extension>" ("12.scr");
// a type byte with no extension gets "x" and its two hex digits ("5.x3c").
// Writes it with its terminating NUL into `name` when it fits in `size`
// bytes (16 always do) and returns its length without the NUL.
constexpr size_t kOutputFileNameSize = 16;
size_t outputFileName(uint16_t id, uint8_t typeByte, char* name, size_t size) noexcept;

// The type header that may precede a saved resource: 26 bytes for views, 4
// for pics, 2 for every other type. Writes it to `header`, which must hold
// kTypeHeaderMaxSize bytes, and returns its length.
constexpr size_t kTypeHeaderMaxSize = 26;
size_t typeHeader(uint8_t typeByte, uint8_t* header) noexcept;

}  // namespace ploxen::core
