// Saving one map entry to a file of its own.
//
// At the entry's volume offset the volume holds a header, then the packed
// bytes:
//   generation 1  (9 bytes):  3 unused, packed size u16, unpacked size u16, 2 unused
//   generation 32 (13 bytes): 3 unused, packed size u32, unpacked size u32, 2 unused
// An entry whose packed size is below its unpacked size is unpacked with the
// run's decoder; any other is copied, cut to the unpacked size.
//
// The output file "<id>.<extension>" in the current directory holds an
// optional type header followed by exactly the unpacked size in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/map.h"
#include "archive/run_settings.h"

namespace ploxen {

// The output file name. A type byte with no extension in the catalogue gets
// "x" and its two hex digits as extension ("12.x32" for type 0x32), which
// keeps the name a plain file name that differs per type.
std::string outputFileName(uint16_t id, uint8_t typeByte);

// The type header written with /h: 26 bytes for views, 4 for pics, 2 for
// every other type. Returns its length; `header` must hold 26 bytes.
size_t typeHeader(uint8_t typeByte, uint8_t* header);

// Saves one entry and appends the outcome to the listing line. `volume` may
// be null (no volume file). `map` is the open map: neither it nor the volume
// is ever replaced by an output file, even when the output name reaches the
// same file.
//
// Damaged volumes cost only the bytes they hold: header bytes the volume does
// not hold read as 0, only the packed bytes it holds are read and decoded,
// and output bytes that nothing produced are left as a hole in the file,
// which reads as zeros. A write that fails reports " Output error!" and
// removes the incomplete file.
void extractEntry(const MapEntry& entry, uint8_t typeByte, const RunSettings& settings,
                  FILE* volume, FILE* map);

}  // namespace ploxen
