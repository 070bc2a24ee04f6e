/* The C interface, from C: every call on real cases, the shipped samples
 * included. Usage: c_interface_test <source dir> */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ploxen/ploxen.h"

static int passed = 0;
static int failed = 0;

#define CHECK(condition)                                                      \
    do {                                                                      \
        if (condition) {                                                      \
            ++passed;                                                         \
        } else {                                                              \
            ++failed;                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
        }                                                                     \
    } while (0)

static void test_version_and_texts(void) {
    int s;
    CHECK(strcmp(ploxen_version(), PLOXEN_VERSION_TEXT) == 0);
    CHECK(strcmp(ploxen_status_text(99), "unknown status") == 0);
    for (s = PLOXEN_OK; s <= PLOXEN_BUFFER_TOO_SMALL; ++s) {
        const char* text = ploxen_status_text(s);
        CHECK(text != NULL && text[0] != '\0' && strcmp(text, "unknown status") != 0);
    }
}

static void test_catalogue(void) {
    char name[16];
    uint8_t header[26];
    CHECK(strcmp(ploxen_type_name(0x82), "script") == 0);
    CHECK(strcmp(ploxen_type_extension(148), "trn") == 0);
    CHECK(ploxen_type_name(200) == NULL && ploxen_type_extension(60) == NULL);
    CHECK(ploxen_output_file_name(12, 0x82, name, sizeof name) == 6 && strcmp(name, "12.scr") == 0);
    CHECK(ploxen_output_file_name(5, 0x3C, name, sizeof name) == 5 && strcmp(name, "5.x3c") == 0);
    CHECK(ploxen_type_header(128, header) == 26 && header[0] == 0x80 && header[4] == 0x40);
    CHECK(ploxen_type_header(148, header) == 2 && header[0] == 0x94 && header[1] == 0);
}

static void test_decoders(void) {
    static const uint8_t dcl_abc[] = {0x00, 0x04, 0xC2, 0x88, 0x19, 0x0B, 0xF8, 0x07};
    static const uint8_t dcl_underflow[] = {0x00, 0x04, 0x1F, 0x02, 0xFE, 0x01};
    static const uint8_t dcl_strange[] = {0x02, 0x09, 0x4E, 0xC0, 0x3F};
    static const uint8_t lzs_abc[] = {0x30, 0x98, 0x8C, 0x78, 0x00};
    uint8_t out[16];
    ploxen_decode_result result;

    CHECK(ploxen_dcl_explode(dcl_abc, sizeof dcl_abc, out, sizeof out, &result) == PLOXEN_OK);
    CHECK(result.produced == 3 && memcmp(out, "abc", 3) == 0);
    CHECK(result.literal_mode == 0 && result.dictionary_bits == 4);
    CHECK(ploxen_dcl_explode(dcl_underflow, sizeof dcl_underflow, out, sizeof out, &result) ==
          PLOXEN_DICTIONARY_UNDERFLOW);
    CHECK(result.produced == 0);
    CHECK(ploxen_dcl_explode(dcl_strange, sizeof dcl_strange, out, sizeof out, &result) == PLOXEN_OK);
    CHECK(result.literal_mode == 2 && result.dictionary_bits == 9 && result.produced == 1 && out[0] == 'a');
    CHECK(ploxen_dcl_explode(dcl_abc, sizeof dcl_abc, out, 2, NULL) == PLOXEN_OUTPUT_OVERFLOW);
    CHECK(ploxen_dcl_explode(dcl_abc, 5, out, sizeof out, NULL) == PLOXEN_TRUNCATED_INPUT);

    CHECK(ploxen_lzs_unpack(lzs_abc, sizeof lzs_abc, out, sizeof out, &result) == PLOXEN_OK);
    CHECK(result.produced == 3 && memcmp(out, "abc", 3) == 0);
    CHECK(ploxen_lzs_unpack(NULL, 4, out, sizeof out, &result) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_lzs_unpack(lzs_abc, sizeof lzs_abc, NULL, 4, NULL) == PLOXEN_INVALID_ARGUMENT);
}

/* A DCL stream fed one byte at a time, with three bytes of room. */
static void test_streaming(void) {
    static const uint8_t stream[] = {0x00, 0x04, 0xC2, 0x88, 0x95, 0x23, 0xE0, 0x1F, 0xAA, 0xBB};
    ploxen_unpacker* unpacker = NULL;
    ploxen_stream_step step;
    ploxen_stream_totals totals;
    uint8_t out[16];
    uint8_t room[3];
    size_t taken = 0;
    size_t made = 0;
    int calls = 0;
    CHECK(ploxen_unpacker_create(7, &unpacker) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_unpacker_create(PLOXEN_DCL, &unpacker) == PLOXEN_OK);
    if (unpacker == NULL) return;
    do {
        const size_t give = taken < sizeof stream ? 1 : 0;
        ploxen_unpacker_step(unpacker, stream + taken, give, room, sizeof room, taken + give == sizeof stream, &step);
        taken += step.consumed;
        memcpy(out + made, room, step.produced);
        made += step.produced;
    } while (!step.finished && ++calls < 1000);
    CHECK(step.finished == 1 && step.status == PLOXEN_OK);
    CHECK(made == 9 && memcmp(out, "ababababa", 9) == 0);
    CHECK(ploxen_unpacker_totals(unpacker, &totals) == PLOXEN_OK);
    CHECK(totals.consumed == 8 && totals.produced == 9 && totals.dictionary_bits == 4);
    ploxen_unpacker_free(unpacker);
}

/* Packing in one call and in pieces, both read back by the decoders. */
static void test_packing(void) {
    uint8_t text[3000];
    uint8_t packed[6000];
    uint8_t back[3000];
    uint8_t pieces[6000];
    ploxen_pack_options options = {9, 1, 2048};
    ploxen_decode_result result;
    ploxen_packer* packer = NULL;
    ploxen_stream_step step;
    size_t produced = 0;
    size_t i;
    size_t taken = 0;
    size_t made = 0;
    for (i = 0; i < sizeof text; ++i) text[i] = (uint8_t)("the quick brown fox "[i % 20] + (i % 97 == 0));
    CHECK(ploxen_dcl_implode_bound(sizeof text, &options) <= sizeof packed);
    /* A bound no buffer can hold is 0, never a wrapped number. */
    CHECK(ploxen_lzs_pack_bound(SIZE_MAX) == 0 && ploxen_lzs_pack_bound(SIZE_MAX / 2) == 0);
    CHECK(ploxen_dcl_implode_bound(SIZE_MAX, NULL) == 0 && ploxen_dcl_implode_bound(SIZE_MAX / 2, &options) == 0);
    CHECK(ploxen_dcl_implode(text, sizeof text, packed, sizeof packed, &options, &produced) == PLOXEN_OK);
    CHECK(produced > 2 && produced < 1000 && packed[0] == 1 && packed[1] == 5);
    CHECK(ploxen_dcl_explode(packed, produced, back, sizeof back, &result) == PLOXEN_OK);
    CHECK(result.produced == sizeof text && memcmp(back, text, sizeof text) == 0);
    CHECK(ploxen_dcl_implode(text, sizeof text, packed, 10, &options, &produced) == PLOXEN_OUTPUT_OVERFLOW);
    options.level = 12;
    CHECK(ploxen_lzs_pack(text, sizeof text, packed, sizeof packed, &options, &produced) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_lzs_pack(text, sizeof text, packed, sizeof packed, NULL, &produced) == PLOXEN_OK);
    CHECK(ploxen_lzs_unpack(packed, produced, back, sizeof back, &result) == PLOXEN_OK);
    CHECK(result.produced == sizeof text && memcmp(back, text, sizeof text) == 0);
    /* The same LZS stream again, 100 bytes in and 7 out at a time. */
    CHECK(ploxen_packer_create(PLOXEN_LZS, NULL, &packer) == PLOXEN_OK);
    if (packer == NULL) return;
    do {
        const size_t give = sizeof text - taken < 100 ? sizeof text - taken : 100;
        ploxen_packer_step(packer, text + taken, give, pieces + made, 7, taken + give == sizeof text, &step);
        taken += step.consumed;
        made += step.produced;
    } while (!step.finished && made + 7 <= sizeof pieces);
    CHECK(step.finished == 1 && made == produced && memcmp(pieces, packed, made) == 0);
    ploxen_packer_free(packer);
}

/* The shipped generation-1 sample, read from its files. */
static void test_sample_archive(const char* source) {
    char map[4096];
    char volume[4096];
    ploxen_archive* archive = NULL;
    ploxen_layout layout;
    ploxen_entry entry;
    ploxen_entry_read read;
    size_t i;
    size_t total = 0;

    snprintf(map, sizeof map, "%s/samples/gen1/resource.map", source);
    snprintf(volume, sizeof volume, "%s/samples/gen1/resource.000", source);
    CHECK(ploxen_archive_open(map, volume, NULL, &archive) == PLOXEN_OK);
    if (archive == NULL) return;
    CHECK(ploxen_archive_layout(archive, &layout) == PLOXEN_OK);
    CHECK(layout.map_format == 1 && layout.map_format_detected == 1 && layout.entry_length == 5);
    CHECK(ploxen_archive_has_volume(archive) == 1);
    {
        ploxen_map_shape shape;
        uint64_t volume_size = 0;
        CHECK(ploxen_archive_map_shape(archive, &shape) == PLOXEN_OK);
        CHECK(shape.size_known == 1 && shape.size == 48 && shape.descriptors == 6 && shape.terminated == 1);
        CHECK(ploxen_archive_volume_size(archive, &volume_size) == 1 && volume_size > 0x104e);
    }
    CHECK(ploxen_archive_directory_count(archive) == 5);
    CHECK(ploxen_archive_entry_count(archive) == 6);
    for (i = 0; i < ploxen_archive_entry_count(archive); ++i) {
        void* bytes = NULL;
        CHECK(ploxen_entry_read_alloc(archive, i, &bytes, &read) == PLOXEN_OK);
        CHECK(bytes != NULL && read.produced == read.unpacked_size);
        total += read.produced;
        ploxen_free(bytes);
    }
    CHECK(total == 300 + 6000 + 2500 + 16 + 800 + 9000);
    CHECK(ploxen_archive_entry(archive, 1, &entry) == PLOXEN_OK);
    CHECK(entry.id == 12 && entry.type == 0x82 && entry.volume_offset == 0x136);
    CHECK(ploxen_entry_header(archive, 1, &read) == PLOXEN_OK);
    CHECK(read.packed_size == 0x820 && read.unpacked_size == 0x1770 && read.decoded == 1);
    {
        uint8_t small[16];
        CHECK(ploxen_entry_read_into(archive, 1, small, sizeof small, &read) == PLOXEN_BUFFER_TOO_SMALL);
        CHECK(ploxen_entry_read_into(archive, 3, small, sizeof small, &read) == PLOXEN_OK);
        CHECK(read.produced == 16 && memcmp(small, "Hello, archive!\n", 16) == 0);
    }
    CHECK(ploxen_archive_entry(archive, 6, &entry) == PLOXEN_NO_SUCH_ENTRY);
    ploxen_archive_close(archive);

    CHECK(ploxen_archive_open("no/such/resource.map", NULL, NULL, &archive) == PLOXEN_CANNOT_OPEN);
    CHECK(archive == NULL);
}

/* A small archive in memory: one stored entry and one past the volume's end. */
static void test_archive_in_memory(void) {
    static const uint8_t map[] = {0x82, 0x06, 0x00, 0xFF, 0x10, 0x00,
                                  0x01, 0x00, 0x00, 0x00, 0x00,  /* id 1 at offset 0 */
                                  0x02, 0x00, 0x00, 0x01, 0x00}; /* id 2 at offset 0x200 */
    static const uint8_t volume[] = {0, 0, 0, 4, 0, 4, 0, 0, 0, 'd', 'a', 't', 'a'};
    ploxen_archive_options options = {1, 0, 0};
    ploxen_archive* archive = NULL;
    ploxen_directory directory;
    ploxen_entry_read read;
    void* bytes = NULL;
    uint8_t out[4];

    CHECK(ploxen_archive_open_memory(map, sizeof map, volume, sizeof volume, &options, &archive) == PLOXEN_OK);
    if (archive == NULL) return;
    CHECK(strcmp(ploxen_archive_volume_name(archive), "") == 0);
    CHECK(ploxen_archive_directory(archive, 0, &directory) == PLOXEN_OK);
    CHECK(directory.type == 0x82 && directory.length == 10 && directory.entry_count == 2 && directory.hole_bytes == 0);
    CHECK(ploxen_archive_directory(archive, 1, &directory) == PLOXEN_NO_SUCH_ENTRY);
    CHECK(ploxen_entry_read_into(archive, 0, out, sizeof out, &read) == PLOXEN_OK);
    CHECK(memcmp(out, "data", 4) == 0 && read.decoded == 0);
    CHECK(ploxen_entry_read_alloc(archive, 1, &bytes, &read) == PLOXEN_VOLUME_SHORT);
    CHECK(read.produced == 0 && read.unpacked_size == 0);
    ploxen_free(bytes);
    ploxen_archive_close(archive);

    CHECK(ploxen_archive_open_memory(map, sizeof map, NULL, 0, NULL, &archive) == PLOXEN_OK);
    CHECK(ploxen_archive_has_volume(archive) == 0);
    CHECK(ploxen_entry_read_into(archive, 0, out, sizeof out, &read) == PLOXEN_NO_VOLUME);
    ploxen_archive_close(archive);
    CHECK(ploxen_archive_open_memory(NULL, 5, NULL, 0, NULL, &archive) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_archive_open_memory(map, sizeof map, NULL, 0, NULL, NULL) == PLOXEN_INVALID_ARGUMENT);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: c_interface_test <source dir>\n");
        return 2;
    }
    test_version_and_texts();
    test_catalogue();
    test_decoders();
    test_streaming();
    test_packing();
    test_sample_archive(argv[1]);
    test_archive_in_memory();
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
