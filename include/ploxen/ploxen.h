/* SPDX-FileCopyrightText: 2026 The ploxen authors
 * SPDX-License-Identifier: MIT */
/* libploxen, the C interface (C99): reads a game engine's two-file resource
 * archive, generations 1 and 32 (a map that indexes resources by type and
 * id, a volume that holds each behind a short header, stored or packed),
 * and unpacks and packs the LZS and PKWARE DCL implode formats inside it.
 *
 * This is the library's one stable interface: the shared library exports
 * these names and nothing else, and every 1.x release keeps them working
 * for programs built against 1.0. (ploxen.hpp is a C++ layer over it,
 * inline in the header.)
 *
 * Rules that hold for every call:
 * - A call that can fail returns a ploxen_status; none prints, exits or
 *   lets an exception out. Plain queries on a valid handle (the counts,
 *   has_volume, volume_name) return their value.
 * - Pointers the call writes through (a handle to create, `produced`,
 *   `held`, `index`, an output buffer with a size, a struct to fill) are
 *   required: NULL gives PLOXEN_INVALID_ARGUMENT before any other check.
 *   The ones marked "optional" may be NULL. A data pointer may be NULL
 *   with a size of 0.
 * - Structs grow: each begins with `struct_size`, which the caller sets to
 *   the struct's size as it was compiled (PLOXEN_INIT does it) before
 *   passing it, to be read or filled. The library reads and writes no byte
 *   past that size: fields a caller does not know take their defaults when
 *   read and are not written, so a program built against an older header
 *   works with a newer library, and the other way round. A struct the
 *   library fills comes back with struct_size set to the bytes it filled
 *   (the smaller of the two sizes), so a newer caller can tell which fields
 *   an older library left alone. A struct_size below 4 (say, a struct left
 *   zeroed) gives PLOXEN_INVALID_ARGUMENT.
 *   Fields are laid out without gaps before the last.
 * - Handles are opaque. An open archive is never changed, so any number of
 *   threads may read it and decode at once; an unpacker or packer is used
 *   by one thread at a time.
 * - File paths are UTF-8 on every system, Windows included, where they
 *   reach the system in UTF-16 so that any name can be opened.
 * - Numbers that name a generation are ploxen_generation values; numbers
 *   that name a format are ploxen_codec values. A value outside the
 *   defined ones gives PLOXEN_INVALID_ARGUMENT. */
#ifndef PLOXEN_H
#define PLOXEN_H

#include <stddef.h>
#include <stdint.h>

#include "ploxen/export.h"
#include "ploxen/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets a struct's struct_size and zeroes the rest: `ploxen_entry_read r =
 * PLOXEN_INIT(ploxen_entry_read);` (C99 compound literal; in C++ use
 * ploxen.hpp, or set the field by hand). */
#define PLOXEN_INIT(type) ((type){.struct_size = sizeof(type)})

/* Outcomes. */
typedef enum ploxen_status {
    PLOXEN_OK = 0,
    /* A packed stream is damaged; decoding stopped there and what came
     * before it is kept. */
    PLOXEN_TRUNCATED_INPUT = 1,              /* packed bytes end before the end marker */
    PLOXEN_OUTPUT_OVERFLOW = 2,              /* the stream holds more than the output buffer */
    PLOXEN_DICTIONARY_UNDERFLOW = 3,         /* a copy reaches before the start of the output */
    PLOXEN_DICTIONARY_SIZE_OUT_OF_RANGE = 4, /* DCL: a longer copy with no usable dictionary size */
    PLOXEN_UNKNOWN_LITERAL = 5,              /* DCL: no code matches; never with the format's */
    PLOXEN_UNKNOWN_LENGTH = 6,               /*   fixed tables, which fill their code spaces */
    PLOXEN_UNKNOWN_DISTANCE = 7,
    /* Archives and calls. */
    PLOXEN_VOLUME_SHORT = 8,       /* the volume holds fewer bytes than the entry header claims */
    PLOXEN_NO_VOLUME = 9,          /* the archive has no volume open */
    PLOXEN_NO_MEMORY = 10,         /* a buffer could not be obtained */
    PLOXEN_CANNOT_OPEN = 11,       /* a file could not be opened */
    PLOXEN_INVALID_ARGUMENT = 12,  /* a NULL pointer the call needs, or a value out of range */
    PLOXEN_NO_SUCH_ENTRY = 13,     /* an index past the last entry or directory; no entry found */
    PLOXEN_BUFFER_TOO_SMALL = 14,  /* the buffer is smaller than the entry's unpacked size */
    /* An entry whose stream ended cleanly, end marker and all, before the
     * unpacked size its header gives; every byte produced is kept. Not a
     * decoder fault: often the other format's data read with this decoder. */
    PLOXEN_SIZE_MISMATCH = 15,
    PLOXEN_SIZE_UNKNOWN = 16       /* the volume tells no size (a pipe, a character device) */
} ploxen_status;

/* A short English text for a status ("unknown status" for other values).
 * Statuses are passed as int, so that any value a caller has is safe. */
PLOXEN_API const char* ploxen_status_text(int status);

/* 1 for the statuses that say a packed stream is damaged (TRUNCATED_INPUT
 * to UNKNOWN_DISTANCE), else 0. */
PLOXEN_API int ploxen_status_is_decoder_fault(int status);

/* What went wrong with a stream that did not unpack, in the words the
 * project's programs and page all use (since 1.2): "damaged stream: the
 * input ends after N bytes, before the stream's end marker", "damaged
 * stream: a copy that ends at byte N reaches back before the start of the
 * data" or "damaged stream at byte N: <status text>". `start` is where the
 * stream starts in the input, `consumed` the stream's bytes read
 * (ploxen_stream_totals.consumed, ploxen_decode_result.consumed). The text
 * goes into `text` of `size` bytes (cut to fit, ended with a NUL; NULL and
 * 0 only measure); returns the length of the whole text. */
PLOXEN_API size_t ploxen_stream_fault_text(int status, uint64_t start, uint64_t consumed, char* text, size_t size);

/* For input to be read as a DCL stream (since 1.2): 0 and an empty text
 * when its first two bytes are a DCL header (literal mode 0 or 1,
 * dictionary size 4, 5 or 6), else the words for what they are instead:
 * "not a DCL stream: the input ends after N bytes" or "not a DCL stream:
 * its header at byte N is xx yy (...)". `bytes` (`given` of them) start at
 * the stream's start, `start` in the input. Written as
 * ploxen_stream_fault_text writes. */
PLOXEN_API size_t ploxen_dcl_header_fault_text(const void* bytes, size_t given, uint64_t start, char* text,
                                               size_t size);

/* ---- Versions ----
 * PLOXEN_VERSION_NUMBER (version.h) is the version compiled against,
 * major * 10000 + minor * 100 + patch; these give the library's at run
 * time. A program checks at start that the library is the one it was
 * built for or a later one of the same major version:
 *     if (!PLOXEN_VERSION_CHECK()) ...
 *
 * Each minor release's functions carry a symbol version of their own
 * (PLOXEN_1 for 1.0, PLOXEN_1.1, PLOXEN_1.2, each inheriting the one
 * before), so that on ELF systems (Linux, the BSDs) the loader refuses a
 * program built against a newer library than the one it finds, naming the
 * missing version, before the program runs. The Windows DLL and the
 * WebAssembly module have no symbol versions: there the check above is
 * the only guard.
 *
 * An options struct is passed const, so the library can't say which of
 * its fields it read: a field added in a minor release is read by that
 * release and later ones (see each field), which the check above
 * guarantees. Output structs come back with struct_size set to the bytes
 * the library filled: the smaller of the caller's size and its own. */
PLOXEN_API const char* ploxen_version(void);
PLOXEN_API uint32_t ploxen_version_number(void);
/* 1 when `compiled_version` has the library's major version, else 0. It
 * does not look at the minor version: prefer ploxen_version_at_least. */
PLOXEN_API int ploxen_version_compatible(uint32_t compiled_version);
/* 1 when the library has major version `major` and a minor version of at
 * least `minor`, else 0. Since 1.2. */
PLOXEN_API int ploxen_version_at_least(int major, int minor);
/* Whether the library run with is the one compiled against or a later one
 * of the same major version. */
#define PLOXEN_VERSION_CHECK() ploxen_version_at_least(PLOXEN_VERSION_MAJOR, PLOXEN_VERSION_MINOR)

/* ---- Generations and codecs ---- */

/* An archive generation, for map and volume formats. */
typedef enum ploxen_generation {
    PLOXEN_GENERATION_AUTO = 0, /* options only: detect or follow the other settings */
    PLOXEN_GENERATION_1 = 1,
    PLOXEN_GENERATION_32 = 32
} ploxen_generation;

/* A packed format, for streams and for an archive's unpacking mode. */
typedef enum ploxen_codec {
    PLOXEN_CODEC_AUTO = 0, /* archive options only: the volume generation's (1: DCL, 32: LZS) */
    PLOXEN_LZS = 1,
    PLOXEN_DCL = 2
} ploxen_codec;

/* ---- Type catalogue ---- */

/* The type name and the three-letter extension of a directory type byte
 * (top bit included), or NULL when it has none. */
PLOXEN_API const char* ploxen_type_name(uint8_t type_byte);
PLOXEN_API const char* ploxen_type_extension(uint8_t type_byte);

/* The saved file name "<id>.<extension>" ("x" and two hex digits for a type
 * with no extension), written with its NUL when it fits in `size` bytes (16
 * always do; `name` may be NULL with size 0); returns its length without
 * the NUL. */
PLOXEN_API size_t ploxen_output_file_name(uint16_t id, uint8_t type_byte, char* name, size_t size);

/* The type header (26 bytes for views, 4 for pics, 2 otherwise) written to
 * `header`, which holds 26 bytes; returns its length (0 for NULL). */
PLOXEN_API size_t ploxen_type_header(uint8_t type_byte, uint8_t* header);

/* ---- Decoders ----
 * Each decodes one stream into `output`, never past either size; bits past
 * the packed bytes read as 0. No byte past the output's size is written,
 * and when the call returns the output's bytes past the `produced` first
 * ones hold what they held before (the decoder may write there while it
 * runs), so the output may be part of a larger buffer. */

typedef struct ploxen_decode_result {
    uint32_t struct_size;
    int32_t status;          /* a ploxen_status: PLOXEN_OK once the end marker is reached */
    size_t produced;         /* bytes written from the start of the output */
    size_t consumed;         /* input bytes up to the one holding the last bit read: where a
                                whole stream stops (bytes after it follow the stream); all
                                of them when the input ended early */
    int32_t literal_mode;    /* DCL: header byte 0 as a signed byte; 0 plain literals, else coded */
    int32_t dictionary_bits; /* DCL: header byte 1 as a signed byte; 4, 5 or 6 when well formed */
} ploxen_decode_result;

/* `result` is optional; the status is returned either way. */
PLOXEN_API ploxen_status ploxen_lzs_unpack(const void* packed, size_t packed_size, void* output, size_t output_size,
                                           ploxen_decode_result* result);
PLOXEN_API ploxen_status ploxen_dcl_explode(const void* packed, size_t packed_size, void* output,
                                            size_t output_size, ploxen_decode_result* result);

/* ---- Streams that arrive in pieces ----
 * A streaming decoder takes input in chunks of any size and gives output as
 * it is produced, in memory that does not grow with the stream; its output,
 * status and stopping point are the whole-buffer decoder's for any way of
 * cutting the input. A DCL stream needs a dictionary size of 4, 5 or 6.
 * A stream finishes as soon as the bytes that hold its end marker are
 * given; `last_input` is needed only to end one that is cut short. */

typedef struct ploxen_unpacker ploxen_unpacker;

typedef struct ploxen_stream_step {
    uint32_t struct_size;
    int32_t status;   /* PLOXEN_OK while going and at a clean end, else the fault */
    size_t consumed;  /* input bytes taken by this call */
    size_t produced;  /* output bytes written by this call */
    int32_t finished; /* 1 once the stream has ended and all its output was given */
} ploxen_stream_step;

typedef struct ploxen_stream_totals {
    uint32_t struct_size;
    int32_t header_done;     /* DCL: the two header bytes have been read (unpacker) or written (packer) */
    uint64_t consumed;       /* input bytes taken; an unpacker's, once finished, end where the stream stopped */
    uint64_t produced;       /* output bytes given so far */
    int32_t literal_mode;    /* DCL: the header bytes, as signed bytes */
    int32_t dictionary_bits;
} ploxen_stream_totals;

/* `codec` is PLOXEN_LZS or PLOXEN_DCL. */
PLOXEN_API ploxen_status ploxen_unpacker_create(int codec, ploxen_unpacker** unpacker);
PLOXEN_API void ploxen_unpacker_free(ploxen_unpacker* unpacker);

/* Takes input and gives output, as much as both allow; call again while not
 * finished, with more input once all was taken or room once the output was
 * filled. `last_input` 1 says no input follows. `step` is optional. */
PLOXEN_API ploxen_status ploxen_unpacker_step(ploxen_unpacker* unpacker, const void* input, size_t input_size,
                                              void* output, size_t output_size, int last_input,
                                              ploxen_stream_step* step);
PLOXEN_API ploxen_status ploxen_unpacker_totals(const ploxen_unpacker* unpacker, ploxen_stream_totals* totals);

/* ---- Packing ----
 * Strictly valid streams of either format, the same bytes on every platform
 * and for any way of cutting the input. Levels 1 (fastest) to 9 (smallest),
 * default 6. */

typedef struct ploxen_pack_options {
    uint32_t struct_size;
    int32_t level;            /* 1..9; 0 takes the default */
    int32_t coded_literals;   /* DCL: 1 codes literals with the literal table (for text), 0 not */
    uint32_t dictionary_size; /* DCL: 1024, 2048 or 4096; 0 takes 4096 */
} ploxen_pack_options;

/* The largest stream written for `size` bytes of input (`options` optional);
 * 0 when it is more than any buffer can hold (PTRDIFF_MAX bytes) or the
 * options are wrong. */
PLOXEN_API size_t ploxen_lzs_pack_bound(size_t size);
PLOXEN_API size_t ploxen_dcl_implode_bound(size_t size, const ploxen_pack_options* options);

/* Packs the whole input; `produced` gets the stream's size. PLOXEN_OUTPUT_OVERFLOW
 * when the output is smaller than the stream (the bound always suffices).
 * `options` is optional. */
PLOXEN_API ploxen_status ploxen_lzs_pack(const void* input, size_t input_size, void* output, size_t output_size,
                                         const ploxen_pack_options* options, size_t* produced);
PLOXEN_API ploxen_status ploxen_dcl_implode(const void* input, size_t input_size, void* output, size_t output_size,
                                            const ploxen_pack_options* options, size_t* produced);

typedef struct ploxen_packer ploxen_packer;
PLOXEN_API ploxen_status ploxen_packer_create(int codec, const ploxen_pack_options* options,
                                              ploxen_packer** packer);
PLOXEN_API void ploxen_packer_free(ploxen_packer* packer);
/* As ploxen_unpacker_step: input in, packed output out; `last_input` 1 ends the stream. */
PLOXEN_API ploxen_status ploxen_packer_step(ploxen_packer* packer, const void* input, size_t input_size, void* output,
                                            size_t output_size, int last_input, ploxen_stream_step* step);
/* The bytes taken and given so far, and for DCL the header it writes. */
PLOXEN_API ploxen_status ploxen_packer_totals(const ploxen_packer* packer, ploxen_stream_totals* totals);

/* ---- Archives ---- */

typedef struct ploxen_archive ploxen_archive;

/* Each AUTO setting is filled as the program does: the map format from the
 * map's first type byte (top bit set: 1, else 32), the volume format from
 * the map format, the unpacking mode from the volume format. */
typedef struct ploxen_archive_options {
    uint32_t struct_size;
    int32_t map_format;        /* a ploxen_generation */
    int32_t volume_format;     /* a ploxen_generation */
    int32_t unpacking;         /* a ploxen_codec */
    int32_t volume_beside_map; /* 1: with no volume path, look for the default name in the
                                  map's folder; 0: in the current directory, as the program does */
} ploxen_archive_options;

typedef struct ploxen_layout {
    uint32_t struct_size;
    int32_t map_format;          /* PLOXEN_GENERATION_1 or _32 */
    int32_t volume_format;       /* PLOXEN_GENERATION_1 or _32 */
    int32_t unpacking;           /* PLOXEN_DCL or PLOXEN_LZS */
    int32_t map_format_detected; /* 1 when it came from the map */
    int32_t entry_length;        /* 5 or 6 bytes */
} ploxen_layout;

typedef struct ploxen_directory {
    uint32_t struct_size;
    uint32_t type;        /* the type byte */
    uint32_t offset;      /* in the map */
    uint32_t length;      /* bytes */
    uint32_t first_entry; /* index of its first entry */
    uint32_t entry_count; /* whole entries the map holds */
    uint32_t hole_bytes;  /* bytes of its length that hold no whole entry */
} ploxen_directory;

typedef struct ploxen_entry {
    uint32_t struct_size;
    uint32_t type;          /* its directory's type byte */
    uint32_t id;            /* 0..65535 */
    uint32_t volume_offset;
    uint32_t directory;     /* its directory's index */
} ploxen_entry;

/* An entry's header. An entry whose packed size is below its unpacked size
 * is decoded with the archive's unpacking mode, any other is copied, cut to
 * the unpacked size. */
typedef struct ploxen_entry_header {
    uint32_t struct_size;
    uint32_t packed_size;
    uint32_t unpacked_size;
    uint32_t packed_to_read; /* packed bytes a read takes: those it uses that the volume holds */
    int32_t decoded;         /* 1: goes through the decoder; 0: copied */
    int32_t volume_short;    /* 1: the volume holds less than the header and the bytes it uses */
} ploxen_entry_header;

typedef struct ploxen_entry_read {
    uint32_t struct_size;
    int32_t status;          /* as returned */
    uint32_t packed_size;    /* from the entry's header */
    uint32_t unpacked_size;  /* from the entry's header */
    uint32_t packed_held;    /* packed bytes the volume gave */
    int32_t decoded;         /* 1 when it went through a decoder, 0 when copied */
    uint32_t packed_to_read; /* as in ploxen_entry_header */
    int32_t volume_short;    /* as in ploxen_entry_header */
    size_t produced;         /* output bytes written from the start; the rest as it was */
    int32_t literal_mode;    /* DCL-decoded entries: the stream's two header bytes */
    int32_t dictionary_bits;
    /* ploxen_entry_read_alloc on PLOXEN_NO_MEMORY: the addresses of the
     * buffers asked for (packed bytes first, then output), 0 for one not
     * obtained; for messages only, as both are released by then. 0 on
     * every other return. */
    uintptr_t packed_buffer;
    uintptr_t output_buffer;
} ploxen_entry_read;

/* The volume name a generation uses when none is given: "resource.000"
 * (1) or "reszeb.000" (32); NULL for other values. */
PLOXEN_API const char* ploxen_default_volume_name(int generation);

/* Opens an archive from files. `volume_path` NULL takes the generation's
 * default name (see volume_beside_map). `options` is optional (all AUTO).
 * A map that can't be opened gives PLOXEN_CANNOT_OPEN; a volume that can't
 * be opened is no error: each entry read then gives PLOXEN_NO_VOLUME. Only
 * the first 128 KiB of the map are read, all its 16-bit offsets reach.
 * Close with ploxen_archive_close. */
PLOXEN_API ploxen_status ploxen_archive_open(const char* map_path, const char* volume_path,
                                             const ploxen_archive_options* options, ploxen_archive** archive);

/* The same from bytes in memory: the map's are copied, the volume's are
 * read in place and must outlive the archive (NULL with size 0: no volume). */
PLOXEN_API ploxen_status ploxen_archive_open_memory(const void* map, size_t map_size, const void* volume,
                                                    size_t volume_size, const ploxen_archive_options* options,
                                                    ploxen_archive** archive);

PLOXEN_API void ploxen_archive_close(ploxen_archive* archive);

PLOXEN_API ploxen_status ploxen_archive_layout(const ploxen_archive* archive, ploxen_layout* layout);
/* The volume's name as opened or tried; "" for an archive in memory or NULL. */
PLOXEN_API const char* ploxen_archive_volume_name(const ploxen_archive* archive);
/* 1 when a volume is open, else 0. */
PLOXEN_API int ploxen_archive_has_volume(const ploxen_archive* archive);

typedef struct ploxen_map_shape {
    uint32_t struct_size;
    int32_t size_known;   /* 0 for a pipe or a character device */
    uint64_t size;        /* bytes of the map file */
    uint32_t descriptors; /* whole descriptors read, the terminator included */
    int32_t terminated;   /* 1 when the header ended with a terminator */
} ploxen_map_shape;

PLOXEN_API ploxen_status ploxen_archive_map_shape(const ploxen_archive* archive, ploxen_map_shape* shape);
/* The volume's size: PLOXEN_OK, PLOXEN_NO_VOLUME, or PLOXEN_SIZE_UNKNOWN for
 * a volume that tells none; `*size` is 0 but with PLOXEN_OK. */
PLOXEN_API ploxen_status ploxen_archive_volume_size(const ploxen_archive* archive, uint64_t* size);

/* 1 when `path` names the map or the volume being read, through links
 * included, else 0: a program that writes files checks it before it
 * replaces one. */
PLOXEN_API int ploxen_archive_reads_file(const ploxen_archive* archive, const char* path);
/* The same for a file already open (a descriptor on POSIX systems, a
 * HANDLE on Windows), checked with no second open. */
PLOXEN_API int ploxen_archive_reads_open_file(const ploxen_archive* archive, intptr_t system_handle);

/* Directories and entries in map order, indexed from 0 (the count is 0 for NULL). */
PLOXEN_API size_t ploxen_archive_directory_count(const ploxen_archive* archive);
PLOXEN_API ploxen_status ploxen_archive_directory(const ploxen_archive* archive, size_t index,
                                                  ploxen_directory* directory);
PLOXEN_API size_t ploxen_archive_entry_count(const ploxen_archive* archive);
PLOXEN_API ploxen_status ploxen_archive_entry(const ploxen_archive* archive, size_t index, ploxen_entry* entry);
/* The index of the first entry in map order with this type byte and id;
 * PLOXEN_NO_SUCH_ENTRY when none has them. */
PLOXEN_API ploxen_status ploxen_archive_find_entry(const ploxen_archive* archive, uint8_t type_byte, uint16_t id,
                                                   size_t* index);

/* Reading an entry in three steps, for a caller that manages its buffers:
 * the header, the packed bytes, then the copy or decode. */

/* The sizes an entry's header gives: PLOXEN_OK, NO_SUCH_ENTRY or NO_VOLUME. */
PLOXEN_API ploxen_status ploxen_entry_read_header(const ploxen_archive* archive, size_t index,
                                                  ploxen_entry_header* header);
/* The same header read as the volume format `generation` (1 or 32) would lay
 * it out, whatever the archive's: what a tool that judges the volume format
 * reads, at most 13 bytes an entry. */
PLOXEN_API ploxen_status ploxen_entry_read_header_as(const ploxen_archive* archive, size_t index, int generation,
                                                     ploxen_entry_header* header);
/* Reads up to `size` of an entry's packed bytes (normally packed_to_read);
 * `held` gets the count. PLOXEN_VOLUME_SHORT when the volume gave fewer. */
PLOXEN_API ploxen_status ploxen_entry_read_packed(const ploxen_archive* archive, size_t index, void* packed,
                                                  size_t size, size_t* held);
/* Copies or decodes `held` packed bytes of an entry with this header into
 * `output`, which must hold its unpacked size (PLOXEN_BUFFER_TOO_SMALL
 * otherwise). `read` is optional. */
PLOXEN_API ploxen_status ploxen_entry_unpack(const ploxen_archive* archive, const ploxen_entry_header* header,
                                             const void* packed, size_t held, void* output, size_t output_size,
                                             ploxen_entry_read* read);

/* The three steps in one, into `output`, which must hold the entry's
 * unpacked size. `read` is optional. The status is PLOXEN_OK for a whole
 * entry; VOLUME_SHORT, a decoder fault or SIZE_MISMATCH keep every byte
 * produced (`read->produced` of them). */
PLOXEN_API ploxen_status ploxen_entry_read_into(const ploxen_archive* archive, size_t index, void* output,
                                                size_t output_size, ploxen_entry_read* read);

/* The same into a buffer the library allocates, of the unpacked size (at
 * least one byte). `*output` is set on every return but for a NULL `output`
 * (PLOXEN_INVALID_ARGUMENT): to a buffer whenever the status is PLOXEN_OK
 * or bytes were produced (the caller then releases it with ploxen_free),
 * else to NULL. `read` is optional, and filled on every return but for a
 * struct_size below 4. */
PLOXEN_API ploxen_status ploxen_entry_read_alloc(const ploxen_archive* archive, size_t index, void** output,
                                                 ploxen_entry_read* read);

PLOXEN_API void ploxen_free(void* buffer);

/* ---- Judging an archive ----
 * The formats do not say which generation or packing they are, and a wrong
 * setting reads as plausible garbage. The hints name the likely mistake
 * from the map, the volume's size and the entries read so far, as data for
 * the caller to word: the program prints them as "hint:" lines. */

/* What reading entries showed, added up entry by entry (start from zeros). */
typedef struct ploxen_tallies {
    uint32_t struct_size;
    uint32_t reserved;
    uint64_t decoded;               /* entries that went through the decoder */
    uint64_t decoded_badly;         /* of them, stopped by a fault or ending at another size */
    uint64_t checked;               /* entries whose header was checked against the volume */
    uint64_t volume_format_misfits; /* of them, wrong for the volume format in use, right the other way */
} ploxen_tallies;

/* Counts one entry's read (from any of the reads above): whether it was
 * decoded, and cleanly (a short volume is the volume's fault, not the
 * decoder's). */
PLOXEN_API ploxen_status ploxen_tally_decoding(const ploxen_entry_read* read, ploxen_tallies* tallies);
/* Checks one entry's header against the volume format in use: one that
 * cannot be right (packed bytes with nothing to unpack, or reaching past
 * the volume's end or into the next entry) and is right read the other way
 * counts as a misfit. */
PLOXEN_API ploxen_status ploxen_tally_header(const ploxen_archive* archive, size_t index,
                                             const ploxen_entry_header* header, ploxen_tallies* tallies);

typedef enum ploxen_hint_kind {
    PLOXEN_HINT_NOT_A_MAP = 1,           /* detail: a ploxen_map_fault */
    PLOXEN_HINT_MAP_ENTRY_SIZE = 2,      /* directories hold whole entries of the other map format's
                                            size (detail: that size, 5 or 6) */
    PLOXEN_HINT_VOLUME_EMPTY = 3,        /* the volume holds no byte */
    PLOXEN_HINT_ENTRIES_PAST_VOLUME = 4, /* count of `of` entries start past the volume's end */
    PLOXEN_HINT_VOLUME_FORMAT = 5,       /* count of `of` checked headers fit the other volume format only */
    PLOXEN_HINT_UNPACKING = 6,           /* count of `of` decoded entries came out wrong */
    PLOXEN_HINT_ONE_FILE = 7             /* the volume is the map itself (ploxen_archive_judge's reading only) */
} ploxen_hint_kind;

typedef enum ploxen_map_fault {
    PLOXEN_MAP_TOO_LARGE = 1,               /* larger than a map's 16-bit offsets reach */
    PLOXEN_MAP_NO_END_MARKER = 2,           /* the directory table has no terminator */
    PLOXEN_MAP_DIRECTORY_IN_TABLE = 3,      /* a directory starts inside the table */
    PLOXEN_MAP_DIRECTORIES_OUT_OF_ORDER = 4, /* a directory's length wraps past 16 bits */
    PLOXEN_MAP_DIRECTORY_PAST_END = 5       /* a directory starts past the file's end */
} ploxen_map_fault;

typedef struct ploxen_hint {
    uint32_t struct_size;
    int32_t kind;      /* a ploxen_hint_kind */
    int32_t detail;    /* see the kinds */
    int32_t suggested; /* the setting to try: the map format (MAP_ENTRY_SIZE, VOLUME_EMPTY,
                          ENTRIES_PAST_VOLUME), the volume format (VOLUME_FORMAT), a ploxen_codec
                          (UNPACKING) */
    uint64_t count;
    uint64_t of;
    uint64_t volume_size; /* ENTRIES_PAST_VOLUME */
} ploxen_hint;

/* How many hints apply, in the order a reader should see them; `tallies`
 * is optional (without it only the map and the volume's size are judged).
 * A map that is no map gets that one hint of the map's rules; the volume
 * format hint, where it applies, stands in for the unpacking one. 0 for a
 * NULL archive. */
PLOXEN_API size_t ploxen_archive_hint_count(const ploxen_archive* archive, const ploxen_tallies* tallies);
/* Hint `index` of those; PLOXEN_INVALID_ARGUMENT past the last. */
PLOXEN_API ploxen_status ploxen_archive_hint(const ploxen_archive* archive, const ploxen_tallies* tallies,
                                             size_t index, ploxen_hint* hint);

/* ---- Judging the settings before opening (since 1.2) ----
 * The formats do not say their generation or packing, and a wrong setting
 * reads as plausible garbage. These calls try every setting the caller
 * left open (PLOXEN_GENERATION_AUTO, PLOXEN_AUTO) on each candidate volume
 * and choose the one under which the archive reads cleanest: most sampled
 * entries that read clean (so a volume cut short is judged by what it
 * holds), then fewest past the volume's end, then fewest headers that
 * can't be right, then fewest failed sample decodes; ties keep the
 * program's defaults and the earlier candidate. The sample is a few
 * thousand entries spread over the map and 32 packed entries from every
 * directory per setting, each decoded whole or, past 64 KiB, for its first
 * 64 KiB; so the cost does not grow with the archive. A verdict is clean
 * only on evidence: where the sample holds packed entries, some of them
 * read whole. A candidate that is not a regular file (a device, a pipe) is
 * passed over without waiting on it. Nothing prints. */

typedef enum ploxen_verdict {
    PLOXEN_VERDICT_CLEAN = 0,               /* the chosen settings read the archive */
    PLOXEN_VERDICT_NOT_A_MAP = 1,           /* detail: a ploxen_map_fault */
    PLOXEN_VERDICT_NO_VOLUME = 2,           /* no candidate given, or none could be read */
    PLOXEN_VERDICT_ENTRIES_PAST_VOLUME = 3, /* even the best reads many entries past the volume's end
                                               (furthest of volume_size: cut short, or another archive's) */
    PLOXEN_VERDICT_HEADERS_WRONG = 4,       /* even the best reads many headers that can't be right */
    PLOXEN_VERDICT_DECODES_FAIL = 5,        /* even the best fails to decode many packed entries */
    PLOXEN_VERDICT_UNDECIDED = 6,           /* DCL and LZS read the sample alike: the settings are the
                                               defaults' choice, and more packed entries would tell */
    PLOXEN_VERDICT_OTHER_LAYOUT = 7         /* every sampled entry lies inside the volume, yet most headers
                                               fit no volume format: a layout ploxen does not read, or
                                               another archive's volume */
} ploxen_verdict;

typedef struct ploxen_judgement {
    uint32_t struct_size;
    int32_t map_format;      /* the chosen settings: 1 or 32 */
    int32_t volume_format;
    int32_t unpacking;       /* a ploxen_codec */
    size_t volume;           /* the chosen candidate's index; SIZE_MAX when none */
    int32_t verdict;         /* a ploxen_verdict */
    int32_t detail;          /* NOT_A_MAP: a ploxen_map_fault */
    uint64_t volume_size;    /* of the chosen candidate */
    /* What the chosen settings read, the reasons behind the choice: */
    uint64_t entries;        /* entries the map lists */
    uint64_t sampled;        /* entries whose place and header were checked */
    uint64_t past_volume;    /* of them, starting past the volume's end */
    uint64_t wrong_headers;  /* of them, with headers that can't be right for the volume format */
    uint64_t decodes_tried;  /* packed entries decoded */
    uint64_t decodes_failed; /* of them, stopped by a fault or ending at another size */
    uint64_t furthest;       /* the furthest volume byte the sampled entries reach */
    uint64_t read_clean;     /* sampled entries inside the volume whose header fits and that, if
                                decoded, came out whole */
    /* Set by ploxen_archive_judge alone (0 from the other calls): */
    int32_t reading;         /* the rule the archive's reading broke, a ploxen_hint_kind; 0 for none */
    int32_t reading_detail;  /* its detail (see the kinds) */
    uint64_t reading_count;  /* its count of reading_of */
    uint64_t reading_of;
    int32_t judged;          /* 1 when the sample was judged; 0 when the reading showed nothing wrong
                                and the rest is the archive's own settings, unjudged */
    int32_t proposal;        /* a ploxen_proposal */
    uint32_t candidates;     /* volumes tried */
    int32_t reading_suggested; /* the setting the rule points to (see ploxen_hint's `suggested`): what a face
                                  may name where no volume could be judged */
} ploxen_judgement;

/* Judges from files: the map's path and the candidate volumes' paths, the
 * likeliest first. `fixed` is optional: its settings other than AUTO are
 * kept (volume_beside_map is not used). PLOXEN_CANNOT_OPEN when the map
 * can't be opened; a candidate that can't be opened is passed over. */
PLOXEN_API ploxen_status ploxen_judge_files(const char* map_path, const char* const* volume_paths, size_t count,
                                            const ploxen_archive_options* fixed, ploxen_judgement* judgement);
/* The same from bytes: the map's, and each candidate's (`volumes[i]`, of
 * `sizes[i]` bytes). */
PLOXEN_API ploxen_status ploxen_judge_memory(const void* map, size_t map_size, const void* const* volumes,
                                             const size_t* sizes, size_t count, const ploxen_archive_options* fixed,
                                             ploxen_judgement* judgement);

/* ---- Judging a reading (since 1.2) ----
 * One answer to "did this archive read right, and if not, what reads it?",
 * for every face to word in its own terms. The rules speak first, from
 * the map, the volume's size and `tallies` (optional: the entries read so
 * far). Only when they find something wrong, an entry failed, the volume
 * is missing, or PLOXEN_JUDGE_ALWAYS asks, is every setting tried on a
 * sample as ploxen_judge_files does, on the archive's own volume and,
 * with PLOXEN_JUDGE_BESIDE_MAP, on the files beside the map that may be
 * it (resource.000, reszeb.000, then names ending in a dot and three
 * digits; 16 at most, each file once, never the map). A sound reading so
 * costs nothing: no volume byte read, no folder listed. A map that is no
 * map, with resource.map beside it, is tried the other way round. */

typedef enum ploxen_judge_flags {
    PLOXEN_JUDGE_ALWAYS = 1,     /* judge the sample even when the reading showed nothing wrong */
    PLOXEN_JUDGE_BESIDE_MAP = 2  /* also try the files beside the map (an archive of files) */
} ploxen_judge_flags;

typedef enum ploxen_proposal {
    PLOXEN_PROPOSE_NOTHING = 0,  /* nothing reads the archive better than its own settings did */
    PLOXEN_PROPOSE_SETTINGS = 1, /* the chosen settings and volume read it (clean, undecided between the
                                    unpacking modes, or a cut or damaged volume by what reads clean) better
                                    than its own did; the verdict says which */
    PLOXEN_PROPOSE_SWAPPED = 2   /* the map given is a volume: the map named in map_path reads with it */
} ploxen_proposal;

/* Judges the reading of an open archive into `judgement`: the verdict,
 * counts and settings of the best reading, `volume` its index among the
 * candidates tried (0 is the archive's own volume, where it has one that is
 * not the map itself). The
 * best reading's files are written to `map_path` (only for
 * PLOXEN_PROPOSE_SWAPPED, else "") and `volume_path` (the chosen volume's
 * path as the map's path names its folder; "" for bytes or none), each
 * with its 0 where it fits in its size, else as ""; either may be NULL. */
PLOXEN_API ploxen_status ploxen_archive_judge(const ploxen_archive* archive, const ploxen_tallies* tallies,
                                              uint32_t flags, ploxen_judgement* judgement, char* map_path,
                                              size_t map_path_size, char* volume_path, size_t volume_path_size);

#ifdef __cplusplus
}
#endif

#endif
