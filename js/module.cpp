// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The module's own code: a table of the C interface's struct layouts, so
// that the JavaScript side reads and writes fields where this compiler put
// them instead of where someone counted them. Its other exports are the C
// interface itself (see CMakeLists.txt); the reactor model runs the C
// library's start-up from the exported _initialize.
#include <cstddef>
#include <cstdint>

#include "ploxen/ploxen.h"

namespace {

// One row: "struct.field" with its offset and size, or "struct" with 0 and
// the struct's size. A row with no name ends the table.
struct LayoutRow {
    // Points at a string literal built by the macros below, so it lives as long as the module and
    // nobody frees it. LayoutRow has no row of its own in the table: its reader must know
    // beforehand that, with 4-byte pointers, the three fields sit at 0, 4 and 8, 12 bytes a row.
    const char* name;
    // Counted in bytes from the struct's start. A struct's first field has offset 0 too, so the
    // dot in the name is what tells a field row from a struct row.
    uint32_t offset;
    // For a field, its own bytes without any padding behind it; for a struct, tail padding is
    // included, so this is also the step between neighbours in an array.
    uint32_t size;
};

// The # operator makes the name from the same token that sizeof measures, so the two can't drift
// apart.
#define PLOXEN_STRUCT(s) {#s, 0, sizeof(s)}
// The three literals join at compile time, for instance into "ploxen_hint.kind". sizeof does not
// evaluate its operand, so the null pointer only supplies a type to measure and is never followed.
#define PLOXEN_FIELD(s, f) {#s "." #f, offsetof(s, f), sizeof(static_cast<s*>(nullptr)->f)}

// A field renamed or removed in the C header stops the build here, but a new one compiles without
// a row and has to be added by hand. ploxen_tallies has a size row alone: the table tells how much
// room it takes, not where its fields lie. The row without a name must stay last, since a reader
// that stops there sees nothing behind it.
const LayoutRow kLayout[] = {
    PLOXEN_STRUCT(ploxen_decode_result),
    PLOXEN_FIELD(ploxen_decode_result, status),
    PLOXEN_FIELD(ploxen_decode_result, produced),
    PLOXEN_FIELD(ploxen_decode_result, consumed),
    PLOXEN_STRUCT(ploxen_stream_step),
    PLOXEN_FIELD(ploxen_stream_step, status),
    PLOXEN_FIELD(ploxen_stream_step, consumed),
    PLOXEN_FIELD(ploxen_stream_step, produced),
    PLOXEN_FIELD(ploxen_stream_step, finished),
    PLOXEN_STRUCT(ploxen_stream_totals),
    PLOXEN_FIELD(ploxen_stream_totals, consumed),
    PLOXEN_STRUCT(ploxen_pack_options),
    PLOXEN_FIELD(ploxen_pack_options, level),
    PLOXEN_FIELD(ploxen_pack_options, coded_literals),
    PLOXEN_FIELD(ploxen_pack_options, dictionary_size),
    PLOXEN_STRUCT(ploxen_archive_options),
    PLOXEN_FIELD(ploxen_archive_options, map_format),
    PLOXEN_FIELD(ploxen_archive_options, volume_format),
    PLOXEN_FIELD(ploxen_archive_options, unpacking),
    PLOXEN_STRUCT(ploxen_layout),
    PLOXEN_FIELD(ploxen_layout, map_format),
    PLOXEN_FIELD(ploxen_layout, volume_format),
    PLOXEN_FIELD(ploxen_layout, unpacking),
    PLOXEN_FIELD(ploxen_layout, map_format_detected),
    PLOXEN_FIELD(ploxen_layout, entry_length),
    PLOXEN_STRUCT(ploxen_directory),
    PLOXEN_FIELD(ploxen_directory, type),
    PLOXEN_FIELD(ploxen_directory, offset),
    PLOXEN_FIELD(ploxen_directory, length),
    PLOXEN_FIELD(ploxen_directory, first_entry),
    PLOXEN_FIELD(ploxen_directory, entry_count),
    PLOXEN_FIELD(ploxen_directory, hole_bytes),
    PLOXEN_STRUCT(ploxen_entry),
    PLOXEN_FIELD(ploxen_entry, type),
    PLOXEN_FIELD(ploxen_entry, id),
    PLOXEN_FIELD(ploxen_entry, volume_offset),
    PLOXEN_FIELD(ploxen_entry, directory),
    PLOXEN_STRUCT(ploxen_entry_header),
    PLOXEN_FIELD(ploxen_entry_header, packed_size),
    PLOXEN_FIELD(ploxen_entry_header, unpacked_size),
    PLOXEN_FIELD(ploxen_entry_header, packed_to_read),
    PLOXEN_FIELD(ploxen_entry_header, decoded),
    PLOXEN_FIELD(ploxen_entry_header, volume_short),
    PLOXEN_STRUCT(ploxen_entry_read),
    PLOXEN_FIELD(ploxen_entry_read, status),
    PLOXEN_FIELD(ploxen_entry_read, packed_size),
    PLOXEN_FIELD(ploxen_entry_read, unpacked_size),
    PLOXEN_FIELD(ploxen_entry_read, packed_held),
    PLOXEN_FIELD(ploxen_entry_read, decoded),
    PLOXEN_FIELD(ploxen_entry_read, packed_to_read),
    PLOXEN_FIELD(ploxen_entry_read, volume_short),
    PLOXEN_FIELD(ploxen_entry_read, produced),
    PLOXEN_FIELD(ploxen_entry_read, literal_mode),
    PLOXEN_FIELD(ploxen_entry_read, dictionary_bits),
    PLOXEN_STRUCT(ploxen_map_shape),
    PLOXEN_FIELD(ploxen_map_shape, size_known),
    PLOXEN_FIELD(ploxen_map_shape, size),
    PLOXEN_STRUCT(ploxen_tallies),
    PLOXEN_STRUCT(ploxen_hint),
    PLOXEN_FIELD(ploxen_hint, kind),
    PLOXEN_FIELD(ploxen_hint, detail),
    PLOXEN_FIELD(ploxen_hint, suggested),
    PLOXEN_FIELD(ploxen_hint, count),
    PLOXEN_FIELD(ploxen_hint, of),
    PLOXEN_FIELD(ploxen_hint, volume_size),
    PLOXEN_STRUCT(ploxen_judgement),
    PLOXEN_FIELD(ploxen_judgement, map_format),
    PLOXEN_FIELD(ploxen_judgement, volume_format),
    PLOXEN_FIELD(ploxen_judgement, unpacking),
    PLOXEN_FIELD(ploxen_judgement, volume),
    PLOXEN_FIELD(ploxen_judgement, verdict),
    PLOXEN_FIELD(ploxen_judgement, detail),
    PLOXEN_FIELD(ploxen_judgement, volume_size),
    PLOXEN_FIELD(ploxen_judgement, entries),
    PLOXEN_FIELD(ploxen_judgement, sampled),
    PLOXEN_FIELD(ploxen_judgement, past_volume),
    PLOXEN_FIELD(ploxen_judgement, wrong_headers),
    PLOXEN_FIELD(ploxen_judgement, decodes_tried),
    PLOXEN_FIELD(ploxen_judgement, decodes_failed),
    PLOXEN_FIELD(ploxen_judgement, furthest),
    PLOXEN_FIELD(ploxen_judgement, read_clean),
    PLOXEN_FIELD(ploxen_judgement, reading),
    PLOXEN_FIELD(ploxen_judgement, reading_detail),
    PLOXEN_FIELD(ploxen_judgement, reading_count),
    PLOXEN_FIELD(ploxen_judgement, reading_of),
    PLOXEN_FIELD(ploxen_judgement, judged),
    PLOXEN_FIELD(ploxen_judgement, proposal),
    PLOXEN_FIELD(ploxen_judgement, candidates),
    PLOXEN_FIELD(ploxen_judgement, reading_suggested),
    {nullptr, 0, 0},
};

}  // namespace

// No count comes with the address, so the caller steps from row to row until the name is null. The
// table is static, so each call gives the same address and there is nothing to release.
extern "C" __attribute__((export_name("ploxen_wasm_layout"))) const LayoutRow* ploxen_wasm_layout() { return kLayout; }
