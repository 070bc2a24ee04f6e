/* libploxen, the C interface (C99): reads a game engine's two-file resource
 * archive, generations 1 and 32 (a map that indexes resources by type and
 * id, a volume that holds each behind a short header, stored or packed),
 * and unpacks and packs the LZS and PKWARE DCL implode formats inside it.
 *
 * Every function that can fail returns a ploxen_status; none prints, exits
 * or lets an exception out. Handles are opaque. An open archive is never
 * changed, so any number of threads may read it and decode at once.
 * File paths are UTF-8 on every system, Windows included, where they reach
 * the system in UTF-16 so that any name can be opened. */
#ifndef PLOXEN_H
#define PLOXEN_H

#include <stddef.h>
#include <stdint.h>

#include "ploxen/export.h"
#include "ploxen/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Outcomes; the values match ploxen::Status of the C++ interface. */
typedef enum ploxen_status {
    PLOXEN_OK = 0,
    PLOXEN_TRUNCATED_INPUT = 1,              /* packed bytes end before the end marker */
    PLOXEN_OUTPUT_OVERFLOW = 2,              /* the stream holds more than the output buffer */
    PLOXEN_DICTIONARY_UNDERFLOW = 3,         /* a copy reaches before the start of the output */
    PLOXEN_DICTIONARY_SIZE_OUT_OF_RANGE = 4, /* DCL: a longer copy with no usable dictionary size */
    PLOXEN_UNKNOWN_LITERAL = 5,              /* DCL: no code matches; never with the format's */
    PLOXEN_UNKNOWN_LENGTH = 6,               /*   fixed tables, which fill their code spaces */
    PLOXEN_UNKNOWN_DISTANCE = 7,
    PLOXEN_VOLUME_SHORT = 8,       /* the volume holds fewer bytes than the entry header claims */
    PLOXEN_NO_VOLUME = 9,          /* the archive has no volume open */
    PLOXEN_NO_MEMORY = 10,         /* a buffer could not be obtained */
    PLOXEN_CANNOT_OPEN = 11,       /* a file could not be opened */
    PLOXEN_INVALID_ARGUMENT = 12,  /* a null pointer where data is needed */
    PLOXEN_NO_SUCH_ENTRY = 13,     /* an index past the last entry or directory */
    PLOXEN_BUFFER_TOO_SMALL = 14   /* the buffer is smaller than the entry's unpacked size */
} ploxen_status;

/* A short English text for a status ("unknown status" for other values).
 * Statuses and formats are passed as int, so that any value a caller has is
 * safe to pass. */
PLOXEN_API const char* ploxen_status_text(int status);

/* The library's version at run time; PLOXEN_VERSION_TEXT is the one compiled against. */
PLOXEN_API const char* ploxen_version(void);

/* ---- Type catalogue ---- */

/* The type name and the three-letter extension of a directory type byte
 * (top bit included), or NULL when it has none. */
PLOXEN_API const char* ploxen_type_name(uint8_t type_byte);
PLOXEN_API const char* ploxen_type_extension(uint8_t type_byte);

/* The saved file name "<id>.<extension>" ("x" and two hex digits for a type
 * with no extension), written with its NUL when it fits in `size` bytes (16
 * always do); returns its length without the NUL. */
PLOXEN_API size_t ploxen_output_file_name(uint16_t id, uint8_t type_byte, char* name, size_t size);

/* The type header (26 bytes for views, 4 for pics, 2 otherwise) written to
 * `header`, which holds 26 bytes; returns its length. */
PLOXEN_API size_t ploxen_type_header(uint8_t type_byte, uint8_t* header);

/* ---- Decoders ---- */

typedef struct ploxen_decode_result {
    ploxen_status status; /* PLOXEN_OK once the end marker is reached */
    size_t produced;      /* bytes written from the start of the output */
    int32_t literal_mode; /* DCL: header byte 0 as a signed byte; 0 plain literals, else coded */
    int32_t dictionary_bits; /* DCL: header byte 1 as a signed byte; 4, 5 or 6 when well formed */
} ploxen_decode_result;

/* Decodes one stream into `output`, never past either size; bits past the
 * packed bytes read as 0. Output bytes past the produced ones are left as
 * they were but for up to 7 right after them, which a copy may use as
 * scratch. A NULL pointer is accepted with a size of 0 only.
 * `result` may be NULL; the status is returned either way. */
PLOXEN_API ploxen_status ploxen_lzs_unpack(const void* packed, size_t packed_size, void* output, size_t output_size,
                                           ploxen_decode_result* result);
PLOXEN_API ploxen_status ploxen_dcl_explode(const void* packed, size_t packed_size, void* output,
                                            size_t output_size, ploxen_decode_result* result);

/* ---- Streams that arrive in pieces ----
 * A streaming decoder takes input in chunks of any size and gives output as
 * it is produced, in memory that does not grow with the stream; its output,
 * status and stopping point are the whole-buffer decoder's for any way of
 * cutting the input. A DCL stream needs a dictionary size of 4, 5 or 6. */

typedef enum ploxen_stream_format { PLOXEN_LZS = 1, PLOXEN_DCL = 2 } ploxen_stream_format;

typedef struct ploxen_unpacker ploxen_unpacker;

typedef struct ploxen_stream_step {
    ploxen_status status; /* PLOXEN_OK while going and at a clean end, else the fault */
    size_t consumed;      /* input bytes taken by this call */
    size_t produced;      /* output bytes written by this call */
    int32_t finished;     /* 1 once the stream has ended and all its output was given */
} ploxen_stream_step;

typedef struct ploxen_stream_totals {
    uint64_t consumed;       /* stream bytes read; once finished, where the stream stopped */
    uint64_t produced;       /* output bytes so far */
    int32_t header_read;     /* DCL: the two header bytes have been read */
    int32_t literal_mode;
    int32_t dictionary_bits;
} ploxen_stream_totals;

PLOXEN_API ploxen_status ploxen_unpacker_create(int format, ploxen_unpacker** unpacker);
PLOXEN_API void ploxen_unpacker_free(ploxen_unpacker* unpacker);

/* Takes input and gives output, as much as both allow; call again while not
 * finished, with more input once all was taken or room once the output was
 * filled. `last_input` 1 says no input follows. `step` may be NULL. */
PLOXEN_API ploxen_status ploxen_unpacker_step(ploxen_unpacker* unpacker, const void* input, size_t input_size,
                                              void* output, size_t output_size, int last_input,
                                              ploxen_stream_step* step);
PLOXEN_API ploxen_status ploxen_unpacker_totals(const ploxen_unpacker* unpacker, ploxen_stream_totals* totals);

/* ---- Packing ----
 * Strictly valid streams of either format, the same bytes on every platform
 * and for any way of cutting the input. Levels 1 (fastest) to 9 (smallest),
 * default 6. */

typedef struct ploxen_pack_options {
    int32_t level;            /* 1..9; 0 takes the default */
    int32_t coded_literals;   /* DCL: 1 codes literals with the literal table (for text) */
    uint32_t dictionary_size; /* DCL: 1024, 2048 or 4096; 0 takes 4096 */
} ploxen_pack_options;

/* The largest stream written for `size` bytes of input (`options` may be NULL);
 * 0 when it is more than any buffer can hold (PTRDIFF_MAX bytes). */
PLOXEN_API size_t ploxen_lzs_pack_bound(size_t size);
PLOXEN_API size_t ploxen_dcl_implode_bound(size_t size, const ploxen_pack_options* options);

/* Packs the whole input; `produced` gets the stream's size. PLOXEN_OUTPUT_OVERFLOW
 * when the output is smaller than the stream (the bound always suffices). */
PLOXEN_API ploxen_status ploxen_lzs_pack(const void* input, size_t input_size, void* output, size_t output_size,
                                         const ploxen_pack_options* options, size_t* produced);
PLOXEN_API ploxen_status ploxen_dcl_implode(const void* input, size_t input_size, void* output, size_t output_size,
                                            const ploxen_pack_options* options, size_t* produced);

typedef struct ploxen_packer ploxen_packer;
PLOXEN_API ploxen_status ploxen_packer_create(int format, const ploxen_pack_options* options,
                                              ploxen_packer** packer);
PLOXEN_API void ploxen_packer_free(ploxen_packer* packer);
/* As ploxen_unpacker_step: input in, packed output out; `last_input` 1 ends the stream. */
PLOXEN_API ploxen_status ploxen_packer_step(ploxen_packer* packer, const void* input, size_t input_size, void* output,
                                            size_t output_size, int last_input, ploxen_stream_step* step);

/* ---- Archives ---- */

typedef struct ploxen_archive ploxen_archive;

/* 0 leaves a setting automatic: the map format is detected from the map's
 * first type byte, the volume format follows it, the unpacking mode follows
 * the volume format. 1 or 32 fixes it (unpacking mode 1: DCL, 32: LZS). */
typedef struct ploxen_archive_options {
    int32_t map_format;
    int32_t volume_format;
    int32_t unpacking_mode;
} ploxen_archive_options;

typedef struct ploxen_layout {
    int32_t map_format;
    int32_t volume_format;
    int32_t unpacking_mode;
    int32_t map_format_detected; /* 1 when it came from the map */
    int32_t entry_length;        /* 5 or 6 bytes */
} ploxen_layout;

typedef struct ploxen_directory {
    uint8_t type;
    uint16_t offset;
    uint16_t length;
    uint32_t first_entry; /* index of its first entry */
    uint32_t entry_count; /* whole entries the map holds */
    uint32_t hole_bytes;  /* bytes of its length that hold no whole entry */
} ploxen_directory;

typedef struct ploxen_entry {
    uint8_t type;
    uint16_t id;
    uint32_t volume_offset;
    uint32_t directory;
} ploxen_entry;

typedef struct ploxen_entry_read {
    ploxen_status status;  /* OK, VOLUME_SHORT, a decoder fault, NO_VOLUME, NO_MEMORY, ... */
    uint32_t packed_size;   /* from the entry's header */
    uint32_t unpacked_size; /* from the entry's header */
    uint32_t packed_held;   /* packed bytes the volume gave */
    size_t produced;        /* output bytes written from the start; the rest is untouched */
    int32_t decoded;        /* 1 when it went through a decoder, 0 when copied */
    int32_t literal_mode;   /* DCL-decoded entries: the stream's two header bytes */
    int32_t dictionary_bits;
} ploxen_entry_read;

/* Opens an archive from files; `volume_path` NULL takes the generation's
 * default name in the current directory. `options` may be NULL (all
 * automatic). A volume that can't be opened is no error: each entry read
 * then gives PLOXEN_NO_VOLUME. Close with ploxen_archive_close. */
PLOXEN_API ploxen_status ploxen_archive_open(const char* map_path, const char* volume_path,
                                             const ploxen_archive_options* options, ploxen_archive** archive);

/* The same from bytes in memory: the map's are copied, the volume's are
 * read in place and must outlive the archive (NULL with size 0: no volume). */
PLOXEN_API ploxen_status ploxen_archive_open_memory(const void* map, size_t map_size, const void* volume,
                                                    size_t volume_size, const ploxen_archive_options* options,
                                                    ploxen_archive** archive);

PLOXEN_API void ploxen_archive_close(ploxen_archive* archive);

PLOXEN_API ploxen_status ploxen_archive_layout(const ploxen_archive* archive, ploxen_layout* layout);
/* The volume's name as opened or tried; "" for an archive in memory. */
PLOXEN_API const char* ploxen_archive_volume_name(const ploxen_archive* archive);
PLOXEN_API int ploxen_archive_has_volume(const ploxen_archive* archive);

typedef struct ploxen_map_shape {
    uint64_t size;          /* bytes of the map file */
    int32_t size_known;     /* 0 for a pipe or a character device */
    uint32_t descriptors;   /* whole descriptors read, the terminator included */
    int32_t terminated;     /* 1 when the header ended with a terminator */
} ploxen_map_shape;

PLOXEN_API ploxen_status ploxen_archive_map_shape(const ploxen_archive* archive, ploxen_map_shape* shape);
/* The volume's size; 0 where it can't be told (no volume, a pipe, a device that tells none). */
PLOXEN_API int ploxen_archive_volume_size(const ploxen_archive* archive, uint64_t* size);

/* Directories and entries in map order, indexed from 0. */
PLOXEN_API size_t ploxen_archive_directory_count(const ploxen_archive* archive);
PLOXEN_API ploxen_status ploxen_archive_directory(const ploxen_archive* archive, size_t index,
                                                  ploxen_directory* directory);
PLOXEN_API size_t ploxen_archive_entry_count(const ploxen_archive* archive);
PLOXEN_API ploxen_status ploxen_archive_entry(const ploxen_archive* archive, size_t index, ploxen_entry* entry);

/* Reads an entry's header sizes and nothing else. */
PLOXEN_API ploxen_status ploxen_entry_header(const ploxen_archive* archive, size_t index, ploxen_entry_read* read);

/* Reads up to `size` of an entry's packed bytes; `held` gets the count. */
PLOXEN_API ploxen_status ploxen_entry_packed(const ploxen_archive* archive, size_t index, void* packed, size_t size,
                                             size_t* held);

/* Reads an entry, copied or decoded, into `output`, which must hold its
 * unpacked size (PLOXEN_BUFFER_TOO_SMALL otherwise). `read` may be NULL. */
PLOXEN_API ploxen_status ploxen_entry_read_into(const ploxen_archive* archive, size_t index, void* output,
                                                size_t output_size, ploxen_entry_read* read);

/* The same into a buffer the library allocates, of the unpacked size (at
 * least one byte); release it with ploxen_free. On failure *output is NULL. */
PLOXEN_API ploxen_status ploxen_entry_read_alloc(const ploxen_archive* archive, size_t index, void** output,
                                                 ploxen_entry_read* read);

PLOXEN_API void ploxen_free(void* buffer);

#ifdef __cplusplus
}
#endif

#endif
