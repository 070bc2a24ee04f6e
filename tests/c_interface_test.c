/* SPDX-FileCopyrightText: 2026 The ploxen authors
 * SPDX-License-Identifier: MIT */
/* The C interface, from C: every call on real cases, the shipped samples
 * included. Usage: c_interface_test <source dir> */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ploxen/ploxen.h"

/* Runs the C interface of ploxen against fixed byte arrays, archives built in memory and the
   sample archives under the source directory, and compares statuses, counts and bytes with
   expected values. Each test builds its own handles and structs, so the tests share no library
   state, just these two counters, which CHECK raises and main turns into the exit code. Structs
   passed to the library start from PLOXEN_INIT, except where a test is about a wrong or different
   struct size. A failed CHECK does not stop its test, so a test returns by itself where a NULL
   handle would make the rest pointless. */
static int passed = 0;
static int failed = 0;

/* The condition is evaluated once, and in most tests it contains the library call under test, so
   the macro must never be compiled out as assert can be. The do/while wrapper makes it a single
   statement, which the unbraced `if (read.decoded) CHECK(...)` in test_one_numbering relies on. A
   failure prints the condition's own source text. */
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
    /* The literal 10200 pins the release on purpose: a version bump has to change this line too,
       as well as the header. */
    CHECK(ploxen_version_number() == PLOXEN_VERSION_NUMBER && PLOXEN_VERSION_NUMBER == 10200);
    /* Compatibility goes by the leading part of the number: 10203 shares the 1 with 10200 and is
       accepted, while 20000 and 9999 fall in the ranges for 2 and 0 and are refused. */
    CHECK(ploxen_version_compatible(PLOXEN_VERSION_NUMBER) == 1 && ploxen_version_compatible(10203) == 1);
    CHECK(ploxen_version_compatible(20000) == 0 && ploxen_version_compatible(9999) == 0);
    CHECK(PLOXEN_VERSION_CHECK() == 1 && ploxen_version_at_least(1, 0) == 1);
    CHECK(ploxen_version_at_least(1, PLOXEN_VERSION_MINOR + 1) == 0 && ploxen_version_at_least(2, 0) == 0);
    /* An older major is refused as well. Version 1.2 is later than 0.9, yet the answer is 0,
       because "at least" holds within one major version only. */
    CHECK(ploxen_version_at_least(0, 9) == 0);
    CHECK(strcmp(ploxen_status_text(99), "unknown status") == 0);
    CHECK(ploxen_status_is_decoder_fault(PLOXEN_UNKNOWN_DISTANCE) == 1);
    CHECK(ploxen_status_is_decoder_fault(PLOXEN_SIZE_MISMATCH) == 0);
    /* Walks the status values as consecutive integers, so a gap in the numbering, or a status
       without its own words, fails here. A status added after PLOXEN_SIZE_UNKNOWN is not reached
       until this upper bound moves. */
    for (s = PLOXEN_OK; s <= PLOXEN_SIZE_UNKNOWN; ++s) {
        const char* text = ploxen_status_text(s);
        CHECK(text != NULL && text[0] != '\0' && strcmp(text, "unknown status") != 0);
    }
    {
        /* The words for a damaged stream: measured, written whole, or cut
         * to the buffer with its NUL. */
        static const char cut[] = "damaged stream: the input ends after 105 bytes, before the stream's end marker";
        static const uint8_t text_header[2] = {'h', 'e'};
        static const uint8_t dcl_header[2] = {0, 6};
        char words[128];
        char small[8];
        /* With a NULL buffer of size 0 the call just measures. The returned length leaves out the
           NUL, so a caller allocates one byte more than it. */
        CHECK(ploxen_stream_fault_text(PLOXEN_TRUNCATED_INPUT, 5, 100, NULL, 0) == strlen(cut));
        CHECK(ploxen_stream_fault_text(PLOXEN_TRUNCATED_INPUT, 5, 100, words, sizeof words) == strlen(cut));
        CHECK(strcmp(words, cut) == 0);
        /* The result is the full length even when the text is cut, which is how a caller learns
           that its buffer was too small. Of the 8 bytes, 7 hold text and the last holds the NUL. */
        CHECK(ploxen_stream_fault_text(PLOXEN_TRUNCATED_INPUT, 5, 100, small, sizeof small) == strlen(cut));
        CHECK(memcmp(small, cut, 7) == 0 && small[7] == '\0');
        /* The two numbers are added to place the fault, and a byte position is one less than the
           count: 0 + 3 bytes put the end of the copy at byte 2, and 10 + 0 below give byte 9. The
           truncation text states the count itself, 5 + 100 = 105. */
        ploxen_stream_fault_text(PLOXEN_DICTIONARY_UNDERFLOW, 0, 3, words, sizeof words);
        CHECK(strcmp(words, "damaged stream: a copy that ends at byte 2 reaches back before the start of the data") == 0);
        ploxen_stream_fault_text(PLOXEN_UNKNOWN_LENGTH, 10, 0, words, sizeof words);
        CHECK(strcmp(words, "damaged stream at byte 9: unknown length code") == 0);
        /* A valid header has no fault to describe: the length is 0 and the buffer becomes an empty
           string, so the words of the previous call do not linger. */
        CHECK(ploxen_dcl_header_fault_text(dcl_header, 2, 0, words, sizeof words) == 0 && words[0] == '\0');
        ploxen_dcl_header_fault_text(text_header, 2, 4, words, sizeof words);
        CHECK(strcmp(words, "not a DCL stream: its header at byte 4 is 68 65 (literal mode 0 or 1, dictionary size 4, "
                            "5 or 6)") == 0);
        /* With one header byte present there is nothing to judge, so the text is about length
           instead: start 4 plus 1 byte held gives "after 5 bytes". */
        ploxen_dcl_header_fault_text(text_header, 1, 4, words, sizeof words);
        CHECK(strcmp(words, "not a DCL stream: the input ends after 5 bytes") == 0);
    }
}

static void test_catalogue(void) {
    char name[16];
    /* 26 bytes is the longest header this test asks for, the one of type 128. ploxen_type_header
       is given no buffer size, so the array has to be large enough beforehand. */
    uint8_t header[26];
    CHECK(strcmp(ploxen_type_name(0x82), "script") == 0);
    CHECK(strcmp(ploxen_type_extension(148), "trn") == 0);
    /* A type without a catalogue entry gives NULL, not an empty string, so callers must test the
       pointer before using it as text. */
    CHECK(ploxen_type_name(200) == NULL && ploxen_type_extension(60) == NULL);
    CHECK(ploxen_output_file_name(12, 0x82, name, sizeof name) == 6 && strcmp(name, "12.scr") == 0);
    /* Type 0x3C is 60, which has no extension as checked above, so the file name falls back to "x"
       and the type in hex: "5.x3c". The result is the length without the NUL, 5 here and 6 for
       "12.scr". */
    CHECK(ploxen_output_file_name(5, 0x3C, name, sizeof name) == 5 && strcmp(name, "5.x3c") == 0);
    CHECK(ploxen_type_header(128, header) == 26 && header[0] == 0x80 && header[4] == 0x40);
    CHECK(ploxen_type_header(148, header) == 2 && header[0] == 0x94 && header[1] == 0);
    CHECK(strcmp(ploxen_default_volume_name(PLOXEN_GENERATION_1), "resource.000") == 0);
    CHECK(strcmp(ploxen_default_volume_name(PLOXEN_GENERATION_32), "reszeb.000") == 0);
    /* A default name exists for a definite generation only. The automatic value gives NULL just as
       the undefined generation 2 does. */
    CHECK(ploxen_default_volume_name(PLOXEN_GENERATION_AUTO) == NULL && ploxen_default_volume_name(2) == NULL);
}

static void test_decoders(void) {
    static const uint8_t dcl_abc[] = {0x00, 0x04, 0xC2, 0x88, 0x19, 0x0B, 0xF8, 0x07};
    static const uint8_t dcl_underflow[] = {0x00, 0x04, 0x1F, 0x02, 0xFE, 0x01};
    static const uint8_t dcl_strange[] = {0x02, 0x09, 0x4E, 0xC0, 0x3F};
    static const uint8_t lzs_abc[] = {0x30, 0x98, 0x8C, 0x78, 0x00};
    static const uint8_t lzs_abc_then_more[] = {0x30, 0x98, 0x8C, 0x78, 0x00, 0xEE, 0xEE};
    uint8_t out[16];
    ploxen_decode_result result = PLOXEN_INIT(ploxen_decode_result);

    CHECK(ploxen_dcl_explode(dcl_abc, sizeof dcl_abc, out, sizeof out, &result) == PLOXEN_OK);
    CHECK(result.produced == 3 && memcmp(out, "abc", 3) == 0);
    CHECK(result.literal_mode == 0 && result.dictionary_bits == 4);
    /* The same result struct is reused after a success that left 3 in it, so produced == 0 shows
       that a failing call also writes its counts. */
    CHECK(ploxen_dcl_explode(dcl_underflow, sizeof dcl_underflow, out, sizeof out, &result) ==
          PLOXEN_DICTIONARY_UNDERFLOW);
    CHECK(result.produced == 0);
    /* The decoder reports the first two bytes as they stand and decodes on, although 2 and 9 lie
       outside the values that ploxen_dcl_header_fault_text names. Refusing such a header is
       therefore left to the caller. */
    CHECK(ploxen_dcl_explode(dcl_strange, sizeof dcl_strange, out, sizeof out, &result) == PLOXEN_OK);
    CHECK(result.literal_mode == 2 && result.dictionary_bits == 9 && result.produced == 1 && out[0] == 'a');
    /* "abc" needs 3 bytes and gets room for 2. The result pointer is NULL here and in the next
       call, which must still return the right status. */
    CHECK(ploxen_dcl_explode(dcl_abc, sizeof dcl_abc, out, 2, NULL) == PLOXEN_OUTPUT_OVERFLOW);
    CHECK(ploxen_dcl_explode(dcl_abc, 5, out, sizeof out, NULL) == PLOXEN_TRUNCATED_INPUT);

    CHECK(ploxen_lzs_unpack(lzs_abc, sizeof lzs_abc, out, sizeof out, &result) == PLOXEN_OK);
    CHECK(result.produced == 3 && memcmp(out, "abc", 3) == 0 && result.consumed == sizeof lzs_abc);
    /* Where a stream stops, for data that follows it. */
    CHECK(ploxen_lzs_unpack(lzs_abc_then_more, sizeof lzs_abc_then_more, out, sizeof out, &result) == PLOXEN_OK);
    /* consumed stays at 5 although 7 bytes were given: the two bytes after the end marker are not
       counted, so a caller can go on reading from there. */
    CHECK(result.consumed == sizeof lzs_abc);
    CHECK(ploxen_dcl_explode(dcl_abc, sizeof dcl_abc, out, sizeof out, &result) == PLOXEN_OK);
    CHECK(result.consumed == sizeof dcl_abc);
    /* A NULL pointer together with a size above 0 is refused on the input side here and on the
       output side below. */
    CHECK(ploxen_lzs_unpack(NULL, 4, out, sizeof out, &result) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_lzs_unpack(lzs_abc, sizeof lzs_abc, NULL, 4, NULL) == PLOXEN_INVALID_ARGUMENT);
}

/* A DCL stream fed one byte at a time, with three bytes of room. */
static void test_streaming(void) {
    /* The stream proper takes 8 bytes, as the totals confirm below. The last two are foreign data,
       there to show that the unpacker stops at the end marker and does not swallow them. */
    static const uint8_t stream[] = {0x00, 0x04, 0xC2, 0x88, 0x95, 0x23, 0xE0, 0x1F, 0xAA, 0xBB};
    ploxen_unpacker* unpacker = NULL;
    ploxen_stream_step step = PLOXEN_INIT(ploxen_stream_step);
    ploxen_stream_totals totals = PLOXEN_INIT(ploxen_stream_totals);
    uint8_t out[16];
    uint8_t room[3];
    size_t taken = 0;
    size_t made = 0;
    int calls = 0;
    /* The value 7 names no format. The handle must still be NULL if the second create fails, or
       the guard after it would not return. */
    CHECK(ploxen_unpacker_create(7, &unpacker) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_unpacker_create(PLOXEN_DCL, &unpacker) == PLOXEN_OK);
    if (unpacker == NULL) return;
    /* Each round offers at most one byte and takes away at most three. A step may use no input
       while it hands out pending output, so both positions advance by what the step reports and
       not by what was offered. The limit of 1000 calls turns a stalled unpacker into a failed
       check instead of an endless loop. */
    do {
        const size_t give = taken < sizeof stream ? 1 : 0;
        /* The sixth argument tells the unpacker that no input follows. With 8 bytes used, taken +
           give comes to 9 at most, short of the 10 in the array, so the finish comes from the
           stream's end marker and not from this flag. */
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
    ploxen_pack_options options = PLOXEN_INIT(ploxen_pack_options);
    ploxen_decode_result result = PLOXEN_INIT(ploxen_decode_result);
    ploxen_packer* packer = NULL;
    ploxen_stream_step step = PLOXEN_INIT(ploxen_stream_step);
    ploxen_stream_totals totals = PLOXEN_INIT(ploxen_stream_totals);
    size_t produced = 0;
    size_t i;
    size_t taken = 0;
    size_t made = 0;
    /* These options are chosen so that their effect can be seen in the packed bytes:
       coded_literals appears as header byte 1, and 2048, which is 64 << 5, as header byte 5. */
    options.level = 9;
    options.coded_literals = 1;
    options.dictionary_size = 2048;
    /* The 20-character phrase repeats, and each position divisible by 97 is raised by one, which
       breaks some repeats: position 0 holds 'u' instead of 't', and position 97 (97 % 20 = 17)
       holds 'p' instead of 'o'. The packers thus meet both long copies and literals. */
    for (i = 0; i < sizeof text; ++i) text[i] = (uint8_t)("the quick brown fox "[i % 20] + (i % 97 == 0));
    CHECK(ploxen_dcl_implode_bound(sizeof text, &options) <= sizeof packed);
    /* A bound no buffer can hold is 0, never a wrapped number. */
    CHECK(ploxen_lzs_pack_bound(SIZE_MAX) == 0 && ploxen_lzs_pack_bound(SIZE_MAX / 2) == 0);
    CHECK(ploxen_dcl_implode_bound(SIZE_MAX, NULL) == 0 && ploxen_dcl_implode_bound(SIZE_MAX / 2, &options) == 0);
    CHECK(ploxen_dcl_implode(text, sizeof text, packed, sizeof packed, &options, &produced) == PLOXEN_OK);
    /* The limit of 1000 demands real compression: a packer that wrote the 3000 bytes as plain
       literals would still round-trip but fail here. */
    CHECK(produced > 2 && produced < 1000 && packed[0] == 1 && packed[1] == 5);
    CHECK(ploxen_dcl_explode(packed, produced, back, sizeof back, &result) == PLOXEN_OK);
    CHECK(result.produced == sizeof text && memcmp(back, text, sizeof text) == 0);
    CHECK(ploxen_dcl_implode(text, sizeof text, packed, 10, &options, &produced) == PLOXEN_OUTPUT_OVERFLOW);
    /* Level 12 is refused, not lowered to the highest level. The field stays wrong until it is set
       back to 9 for the DCL packer further down. */
    options.level = 12;
    CHECK(ploxen_lzs_pack(text, sizeof text, packed, sizeof packed, &options, &produced) == PLOXEN_INVALID_ARGUMENT);
    /* The packed bytes and the count from this call are the reference for the streamed packing
       below, so neither may be overwritten before that comparison. */
    CHECK(ploxen_lzs_pack(text, sizeof text, packed, sizeof packed, NULL, &produced) == PLOXEN_OK);
    CHECK(ploxen_lzs_unpack(packed, produced, back, sizeof back, &result) == PLOXEN_OK);
    CHECK(result.produced == sizeof text && memcmp(back, text, sizeof text) == 0);
    /* The same LZS stream again, 100 bytes in and 7 out at a time. */
    CHECK(ploxen_packer_create(PLOXEN_LZS, NULL, &packer) == PLOXEN_OK);
    if (packer == NULL) return;
    do {
        /* Offers 100 bytes or what is left, so the last-input flag becomes 1 once the remainder
           fits in one offer. It may be passed as 1 several times, because 7 bytes of room can
           leave part of that offer unused. */
        const size_t give = sizeof text - taken < 100 ? sizeof text - taken : 100;
        ploxen_packer_step(packer, text + taken, give, pieces + made, 7, taken + give == sizeof text, &step);
        taken += step.consumed;
        made += step.produced;
    } while (!step.finished && made + 7 <= sizeof pieces);
    /* The pieces have to equal the one-call output byte for byte, not just unpack to the same
       text, so the way input and room are divided must not affect the packer's choices. */
    CHECK(step.finished == 1 && made == produced && memcmp(pieces, packed, made) == 0);
    CHECK(ploxen_packer_totals(packer, &totals) == PLOXEN_OK);
    CHECK(totals.consumed == sizeof text && totals.produced == made && totals.header_done == 0);
    ploxen_packer_free(packer);
    /* A DCL packer's totals name the header it wrote. */
    options.level = 9;
    CHECK(ploxen_packer_create(PLOXEN_DCL, &options, &packer) == PLOXEN_OK);
    if (packer == NULL) return;
    /* Right after creation nothing has been packed and the header does not count as written. It
       does after the step below, and literal_mode and dictionary_bits then repeat the options
       given. */
    CHECK(ploxen_packer_totals(packer, &totals) == PLOXEN_OK && totals.consumed == 0 && totals.header_done == 0);
    CHECK(ploxen_packer_step(packer, text, sizeof text, pieces, sizeof pieces, 1, &step) == PLOXEN_OK);
    CHECK(step.finished == 1);
    CHECK(ploxen_packer_totals(packer, &totals) == PLOXEN_OK);
    CHECK(totals.consumed == sizeof text && totals.produced == step.produced && totals.header_done == 1);
    CHECK(totals.literal_mode == 1 && totals.dictionary_bits == 5);
    ploxen_packer_free(packer);
}

/* The shipped generation-1 sample, read from its files. */
static void test_sample_archive(const char* source) {
    /* Both paths are built from the source directory argument, so the test does not depend on the
       directory it is run from. */
    char map[4096];
    char volume[4096];
    ploxen_archive* archive = NULL;
    ploxen_layout layout = PLOXEN_INIT(ploxen_layout);
    ploxen_entry entry = PLOXEN_INIT(ploxen_entry);
    ploxen_entry_read read = PLOXEN_INIT(ploxen_entry_read);
    ploxen_entry_header header = PLOXEN_INIT(ploxen_entry_header);
    size_t i;
    size_t total = 0;

    snprintf(map, sizeof map, "%s/samples/gen1/resource.map", source);
    snprintf(volume, sizeof volume, "%s/samples/gen1/resource.000", source);
    CHECK(ploxen_archive_open(map, volume, NULL, &archive) == PLOXEN_OK);
    if (archive == NULL) return;
    CHECK(ploxen_archive_layout(archive, &layout) == PLOXEN_OK);
    /* map_format_detected is 1 because the archive was opened with NULL options, which left the
       generation to be worked out from the map. */
    CHECK(layout.map_format == 1 && layout.map_format_detected == 1 && layout.entry_length == 5);
    CHECK(ploxen_archive_has_volume(archive) == 1);
    {
        ploxen_map_shape shape = PLOXEN_INIT(ploxen_map_shape);
        uint64_t volume_size = 0;
        CHECK(ploxen_archive_map_shape(archive, &shape) == PLOXEN_OK);
        /* The numbers fit together: 6 entries of 5 bytes take 30 of the 48 bytes, and the other 18
           are 6 descriptors of 3 bytes. One descriptor is the terminator, which leaves the 5
           directories counted below. */
        CHECK(shape.size_known == 1 && shape.size == 48 && shape.descriptors == 6 && shape.terminated == 1);
        CHECK(ploxen_archive_volume_size(archive, &volume_size) == PLOXEN_OK && volume_size > 0x104e);
        CHECK(ploxen_archive_reads_file(archive, map) == 1 && ploxen_archive_reads_file(archive, volume) == 1);
        /* The check is for the very files the archive reads, so the folder above them does not
           count. */
        CHECK(ploxen_archive_reads_file(archive, source) == 0);
    }
    CHECK(ploxen_archive_directory_count(archive) == 5);
    CHECK(ploxen_archive_entry_count(archive) == 6);
    for (i = 0; i < ploxen_archive_entry_count(archive); ++i) {
        void* bytes = NULL;
        /* On success the buffer belongs to the caller and goes back through ploxen_free, the
           library's own release call, and not through free. */
        CHECK(ploxen_entry_read_alloc(archive, i, &bytes, &read) == PLOXEN_OK);
        CHECK(bytes != NULL && read.produced == read.unpacked_size);
        total += read.produced;
        ploxen_free(bytes);
    }
    /* The unpacked sizes of the six entries, 18616 bytes together. A changed sample archive needs
       new numbers here, and in the checks on entries 1 and 3 below. */
    CHECK(total == 300 + 6000 + 2500 + 16 + 800 + 9000);
    CHECK(ploxen_archive_entry(archive, 1, &entry) == PLOXEN_OK);
    CHECK(entry.id == 12 && entry.type == 0x82 && entry.volume_offset == 0x136);
    {
        /* Starting at 99, which is no index in this archive, shows that the call stored the 1.
           What it gives is the entry's index, not its id 12. */
        size_t found = 99;
        CHECK(ploxen_archive_find_entry(archive, 0x82, 12, &found) == PLOXEN_OK && found == 1);
        /* 0x02 is 0x82 without its high bit. The search compares the whole type byte, so the two
           are different types. */
        CHECK(ploxen_archive_find_entry(archive, 0x02, 12, &found) == PLOXEN_NO_SUCH_ENTRY);
        CHECK(ploxen_archive_find_entry(archive, 0x82, 12, NULL) == PLOXEN_INVALID_ARGUMENT);
    }
    CHECK(ploxen_entry_read_header(archive, 1, &header) == PLOXEN_OK);
    CHECK(header.packed_size == 0x820 && header.unpacked_size == 0x1770 && header.decoded == 1);
    CHECK(header.packed_to_read == 0x820 && header.volume_short == 0);
    {
        /* The three steps by hand give what the one call gives. */
        uint8_t packed_bytes[0x820];
        /* The size is the header's unpacked size, 0x1770 = 6000 bytes, already checked above. The
           packed array likewise matches packed_to_read, 0x820 = 2080 bytes, so neither copy can
           outgrow its array. */
        uint8_t by_steps[0x1770];
        void* whole = NULL;
        size_t held = 0;
        CHECK(ploxen_entry_read_packed(archive, 1, packed_bytes, header.packed_to_read, &held) == PLOXEN_OK);
        CHECK(held == 0x820);
        CHECK(ploxen_entry_unpack(archive, &header, packed_bytes, held, by_steps, sizeof by_steps, &read) ==
              PLOXEN_OK);
        CHECK(read.produced == sizeof by_steps && read.literal_mode == 0 && read.decoded == 1);
        CHECK(ploxen_entry_read_alloc(archive, 1, &whole, &read) == PLOXEN_OK);
        CHECK(whole != NULL && memcmp(whole, by_steps, sizeof by_steps) == 0);
        ploxen_free(whole);
        /* The same header read as the other generation lays it out. */
        CHECK(ploxen_entry_read_header_as(archive, 1, PLOXEN_GENERATION_32, &header) == PLOXEN_OK);
        /* Other field positions give another packed size, which proves that the requested
           generation was used and not the one detected for the archive. The struct no longer
           describes the entry after this. */
        CHECK(header.packed_size != 0x820);
        CHECK(ploxen_entry_read_header_as(archive, 1, 2, &header) == PLOXEN_INVALID_ARGUMENT);
    }
    {
        uint8_t small[16];
        /* Entry 1 needs 6000 bytes, so 16 are refused. Entry 3 fills the same 16 exactly, with no
           room wanted for a NUL, which is why its text is compared with memcmp. */
        CHECK(ploxen_entry_read_into(archive, 1, small, sizeof small, &read) == PLOXEN_BUFFER_TOO_SMALL);
        CHECK(ploxen_entry_read_into(archive, 3, small, sizeof small, &read) == PLOXEN_OK);
        CHECK(read.produced == 16 && memcmp(small, "Hello, archive!\n", 16) == 0);
    }
    /* Indexes run from 0 to 5, so 6 is the first one past the end. */
    CHECK(ploxen_archive_entry(archive, 6, &entry) == PLOXEN_NO_SUCH_ENTRY);
    ploxen_archive_close(archive);

    CHECK(ploxen_archive_open("no/such/resource.map", NULL, NULL, &archive) == PLOXEN_CANNOT_OPEN);
    /* The variable still held the closed handle before the failed open. NULL here shows that the
       open clears it, so it cannot be used or closed again by mistake. */
    CHECK(archive == NULL);
}

/* A small archive in memory: one stored entry and one past the volume's end. */
static void test_archive_in_memory(void) {
    static const uint8_t map[] = {0x82, 0x06, 0x00, 0xFF, 0x10, 0x00,
                                  0x01, 0x00, 0x00, 0x00, 0x00,  /* id 1 at offset 0 */
                                  0x02, 0x00, 0x00, 0x01, 0x00}; /* id 2 at offset 0x200 */
    /* The first 9 bytes are the entry's header and the last 4 its stored data, 13 in all. Offset
       0x200, where the second entry points, is far beyond that. */
    static const uint8_t volume[] = {0, 0, 0, 4, 0, 4, 0, 0, 0, 'd', 'a', 't', 'a'};
    ploxen_archive_options options = PLOXEN_INIT(ploxen_archive_options);
    ploxen_archive* archive = NULL;
    ploxen_directory directory = PLOXEN_INIT(ploxen_directory);
    ploxen_entry_read read = PLOXEN_INIT(ploxen_entry_read);
    void* bytes = NULL;
    uint8_t out[4];
    options.map_format = PLOXEN_GENERATION_1;

    CHECK(ploxen_archive_open_memory(map, sizeof map, volume, sizeof volume, &options, &archive) == PLOXEN_OK);
    if (archive == NULL) return;
    /* An archive opened from memory has no path, and its volume name is an empty string, not NULL. */
    CHECK(strcmp(ploxen_archive_volume_name(archive), "") == 0);
    CHECK(ploxen_archive_directory(archive, 0, &directory) == PLOXEN_OK);
    CHECK(directory.type == 0x82 && directory.length == 10 && directory.entry_count == 2 && directory.hole_bytes == 0);
    CHECK(ploxen_archive_directory(archive, 1, &directory) == PLOXEN_NO_SUCH_ENTRY);
    CHECK(ploxen_entry_read_into(archive, 0, out, sizeof out, &read) == PLOXEN_OK);
    CHECK(memcmp(out, "data", 4) == 0 && read.decoded == 0);
    /* Nothing produced: no buffer to hand back. */
    bytes = &read;
    /* bytes was pointed at a local variable just before, so the NULL checked below must come from
       the call. Passing that address to ploxen_free would be wrong, hence the need for clearing on
       failure. */
    CHECK(ploxen_entry_read_alloc(archive, 1, &bytes, &read) == PLOXEN_VOLUME_SHORT);
    CHECK(read.produced == 0 && read.unpacked_size == 0 && bytes == NULL);
    ploxen_archive_close(archive);

    /* NULL with size 0 means "no volume": the map opens and can be listed, and just reading an
       entry fails. NULL with a size above 0 is a caller's mistake and is refused at the open, as
       shown for the map below. */
    CHECK(ploxen_archive_open_memory(map, sizeof map, NULL, 0, NULL, &archive) == PLOXEN_OK);
    CHECK(ploxen_archive_has_volume(archive) == 0);
    CHECK(ploxen_entry_read_into(archive, 0, out, sizeof out, &read) == PLOXEN_NO_VOLUME);
    ploxen_archive_close(archive);
    CHECK(ploxen_archive_open_memory(NULL, 5, NULL, 0, NULL, &archive) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_archive_open_memory(map, sizeof map, NULL, 0, NULL, NULL) == PLOXEN_INVALID_ARGUMENT);
}

/* Text with long repeats, so that its packed forms are mostly copies. */
static void fill_text(uint8_t* text, size_t size) {
    size_t i;
    /* The same pattern as in test_packing: a 20-character period with a raised byte at each
       multiple of 97. */
    for (i = 0; i < size; ++i) text[i] = (uint8_t)("the quick brown fox "[i % 20] + (i % 97 == 0));
}

/* A generation-32 archive in memory with one entry, id 1, of type 0x02,
 * whose packed bytes are `packed` and whose header claims `unpacked`. */
static size_t gen32_volume(const uint8_t* packed, size_t packed_size, uint32_t unpacked, uint8_t* volume) {
    /* The 13 header bytes start as zero and just the low two bytes of each size are filled in, so
       sizes must stay below 65536. A claimed size of 4000 is 0x0FA0: A0 goes to byte 7 and 0F to
       byte 8. The caller's buffer must hold 13 + packed_size bytes. */
    memset(volume, 0, 13);
    volume[3] = (uint8_t)packed_size;
    volume[4] = (uint8_t)(packed_size >> 8);
    volume[7] = (uint8_t)unpacked;
    volume[8] = (uint8_t)(unpacked >> 8);
    memcpy(volume + 13, packed, packed_size);
    return 13 + packed_size;
}
/* Its one entry is read as index 0 by the tests that use it, and its volume offset is 0, so the
   volume given with it has to begin with that entry's header. */
static const uint8_t gen32_map[] = {0x02, 0x06, 0x00, 0xFF, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};

/* Callers fill the memory with 0xA5 first. A size of 0 counts as untouched, which lets a check run
   even when the output has filled the buffer exactly. */
static int untouched(const uint8_t* bytes, size_t size) {
    size_t i;
    for (i = 0; i < size; ++i)
        if (bytes[i] != 0xA5) return 0;
    return 1;
}

/* Formats are numbered one way everywhere: PLOXEN_LZS opens the LZS
 * entries of a generation-32 archive as LZS. */
static void test_one_numbering(const char* source) {
    char map[4096];
    char volume[4096];
    ploxen_archive* archive = NULL;
    ploxen_archive_options options = PLOXEN_INIT(ploxen_archive_options);
    ploxen_layout layout = PLOXEN_INIT(ploxen_layout);
    ploxen_entry_read read = PLOXEN_INIT(ploxen_entry_read);
    size_t i;
    int decoded = 0;
    snprintf(map, sizeof map, "%s/samples/gen32/resource.map", source);
    snprintf(volume, sizeof volume, "%s/samples/gen32/reszeb.000", source);
    options.unpacking = PLOXEN_LZS;
    CHECK(ploxen_archive_open(map, volume, &options, &archive) == PLOXEN_OK);
    if (archive == NULL) return;
    CHECK(ploxen_archive_layout(archive, &layout) == PLOXEN_OK && layout.unpacking == PLOXEN_LZS);
    CHECK(layout.map_format == PLOXEN_GENERATION_32 && layout.volume_format == PLOXEN_GENERATION_32);
    for (i = 0; i < ploxen_archive_entry_count(archive); ++i) {
        void* bytes = NULL;
        CHECK(ploxen_entry_read_alloc(archive, i, &bytes, &read) == PLOXEN_OK);
        /* decoded is 1 for an entry that went through a decoder and 0 for a stored one. A sum
           above 0 proves that the loop really tested LZS and did not just copy stored entries. */
        decoded += read.decoded;
        ploxen_free(bytes);
    }
    CHECK(decoded > 0);
    ploxen_archive_close(archive);
    /* The same archive read as DCL: its packed entries are not DCL. */
    options.unpacking = PLOXEN_DCL;
    CHECK(ploxen_archive_open(map, volume, &options, &archive) == PLOXEN_OK);
    if (archive == NULL) return;
    CHECK(ploxen_archive_layout(archive, &layout) == PLOXEN_OK && layout.unpacking == PLOXEN_DCL);
    for (i = 0; i < ploxen_archive_entry_count(archive); ++i) {
        void* bytes = NULL;
        const ploxen_status status = ploxen_entry_read_alloc(archive, i, &bytes, &read);
        /* Stored entries need no decoder and may still read well with the wrong format, so they
           are passed over. The flag therefore has to be set on a failed read too. The buffer is
           freed whatever the status, since a failed read can hand one back. */
        if (read.decoded) CHECK(status != PLOXEN_OK);
        ploxen_free(bytes);
    }
    ploxen_archive_close(archive);
}

/* A value outside the defined ones is refused, never taken for automatic. */
static void test_wrong_options(void) {
    /* One field per row differs from zero, so a refusal can be put down to that field. The third
       row gives 32, a valid generation number, as the unpacking format, where it has no meaning. */
    static const struct {
        int32_t map_format, volume_format, unpacking, volume_beside_map;
    } wrong[] = {{3, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 32, 0}, {0, 0, 3, 0}, {-1, 0, 0, 0}, {0, 0, 0, 2}};
    static const uint8_t volume[1] = {0};
    size_t i;
    for (i = 0; i < sizeof wrong / sizeof wrong[0]; ++i) {
        ploxen_archive_options options = PLOXEN_INIT(ploxen_archive_options);
        /* The handle starts as a non-NULL address that is no archive, so the NULL check after the
           open proves that the refusal cleared it. */
        ploxen_archive* archive = (ploxen_archive*)&options;
        options.map_format = wrong[i].map_format;
        options.volume_format = wrong[i].volume_format;
        options.unpacking = wrong[i].unpacking;
        options.volume_beside_map = wrong[i].volume_beside_map;
        CHECK(ploxen_archive_open_memory(gen32_map, sizeof gen32_map, volume, 1, &options, &archive) ==
              PLOXEN_INVALID_ARGUMENT);
        CHECK(archive == NULL);
        /* A file that cannot be opened would give PLOXEN_CANNOT_OPEN. The expected status is the
           one for the options, so they are judged whether or not this relative path exists. */
        CHECK(ploxen_archive_open("resource.map", NULL, &options, &archive) == PLOXEN_INVALID_ARGUMENT);
    }
    {
        ploxen_pack_options options = PLOXEN_INIT(ploxen_pack_options);
        ploxen_packer* packer = NULL;
        uint8_t out[16];
        size_t produced = 0;
        options.coded_literals = 2;
        CHECK(ploxen_dcl_implode("ab", 2, out, sizeof out, &options, &produced) == PLOXEN_INVALID_ARGUMENT);
        /* Set back to a valid value, so that the refusals that follow are due to the dictionary
           size 3000 alone. */
        options.coded_literals = 0;
        options.dictionary_size = 3000;
        CHECK(ploxen_packer_create(PLOXEN_DCL, &options, &packer) == PLOXEN_INVALID_ARGUMENT && packer == NULL);
        /* A bound has no status to return, so invalid options give 0, the same answer as for a
           size that is too large. Callers must check for 0 before allocating. */
        CHECK(ploxen_dcl_implode_bound(10, &options) == 0);
        CHECK(ploxen_packer_create(32, NULL, &packer) == PLOXEN_INVALID_ARGUMENT);
        /* An unpacker must be told its format: the automatic value is refused like an unknown one. */
        CHECK(ploxen_unpacker_create(PLOXEN_CODEC_AUTO, (ploxen_unpacker**)&packer) == PLOXEN_INVALID_ARGUMENT);
    }
}

/* An entry whose stream ends before its header's size: its own status, and
 * every byte produced kept; nothing past them written. */
static void test_short_entry(void) {
    uint8_t text[3000];
    uint8_t packed[4000];
    uint8_t volume[13 + 4000];
    /* 64 bytes more than the header claims, so that a write past the claimed size would land
       inside the array and be found. */
    uint8_t out[4000 + 64];
    size_t packed_size = 0;
    size_t volume_size;
    ploxen_archive* archive = NULL;
    ploxen_entry_read read = PLOXEN_INIT(ploxen_entry_read);
    void* bytes = NULL;
    fill_text(text, sizeof text);
    CHECK(ploxen_lzs_pack(text, sizeof text, packed, sizeof packed, NULL, &packed_size) == PLOXEN_OK);
    /* The stream unpacks to 3000 bytes while the header claims 4000, which is the mismatch under
       test. */
    volume_size = gen32_volume(packed, packed_size, 4000, volume);
    CHECK(ploxen_archive_open_memory(gen32_map, sizeof gen32_map, volume, volume_size, NULL, &archive) == PLOXEN_OK);
    if (archive == NULL) return;
    memset(out, 0xA5, sizeof out);
    CHECK(ploxen_entry_read_into(archive, 0, out, sizeof out, &read) == PLOXEN_SIZE_MISMATCH);
    CHECK(read.status == PLOXEN_SIZE_MISMATCH && read.produced == sizeof text && read.unpacked_size == 4000);
    /* The untouched part runs from byte 3000 to byte 4063. It includes the 1000 bytes that were
       claimed but never produced, so filling them with zeros would fail. */
    CHECK(memcmp(out, text, sizeof text) == 0 && untouched(out + sizeof text, sizeof out - sizeof text));
    /* This failure does return a buffer, unlike the short volume in test_archive_in_memory.
       Callers must free it by the pointer and not by the status. */
    CHECK(ploxen_entry_read_alloc(archive, 0, &bytes, &read) == PLOXEN_SIZE_MISMATCH);
    CHECK(bytes != NULL && read.produced == sizeof text && memcmp(bytes, text, sizeof text) == 0);
    ploxen_free(bytes);
    /* Closed before the volume array is filled again, because this archive was opened on that
       memory. */
    ploxen_archive_close(archive);
    /* The size it claims, and the read is whole. */
    volume_size = gen32_volume(packed, packed_size, sizeof text, volume);
    CHECK(ploxen_archive_open_memory(gen32_map, sizeof gen32_map, volume, volume_size, NULL, &archive) == PLOXEN_OK);
    CHECK(ploxen_entry_read_into(archive, 0, out, sizeof out, &read) == PLOXEN_OK && read.produced == sizeof text);
    ploxen_archive_close(archive);
}

/* Decoding into part of a larger buffer: its bytes after the output stay
 * as they were, whole-buffer and streaming, in both formats. */
static void test_nothing_past_produced(void) {
    uint8_t text[3000];
    uint8_t packed[4000];
    uint8_t out[3000 + 64];
    size_t size = 0;
    int codec;
    ploxen_decode_result result = PLOXEN_INIT(ploxen_decode_result);
    fill_text(text, sizeof text);
    /* Counting from PLOXEN_LZS to PLOXEN_DCL needs the two constants to be neighbours in that
       order. A format numbered between them would be packed as DCL here. */
    for (codec = PLOXEN_LZS; codec <= PLOXEN_DCL; ++codec) {
        size_t cut;
        const ploxen_status packed_status =
            codec == PLOXEN_LZS ? ploxen_lzs_pack(text, sizeof text, packed, sizeof packed, NULL, &size)
                                : ploxen_dcl_implode(text, sizeof text, packed, sizeof packed, NULL, &size);
        CHECK(packed_status == PLOXEN_OK);
        /* Whole streams, and streams cut short at every tenth byte. */
        for (cut = size; cut >= 3; cut = cut == size ? size - 1 : cut - 10) {
            memset(out, 0xA5, sizeof out);
            if (codec == PLOXEN_LZS)
                ploxen_lzs_unpack(packed, cut, out, sizeof out, &result);
            else
                ploxen_dcl_explode(packed, cut, out, sizeof out, &result);
            /* Also holds for the cut streams, whose decoding may fail: produced must count exactly
               the bytes written, or the check starts at the wrong place. */
            CHECK(untouched(out + result.produced, sizeof out - result.produced));
            if (cut == size) CHECK(result.status == PLOXEN_OK && memcmp(out, text, sizeof text) == 0);
            /* cut is unsigned, so going on from 9 would give 9 - 10, a huge number that passes the
               loop test and reads far beyond the packed bytes. From 13 one more round at 3 is
               possible, and below 13 the loop ends here. */
            if (cut < 13) break;
        }
        {
            ploxen_unpacker* unpacker = NULL;
            ploxen_stream_step step = PLOXEN_INIT(ploxen_stream_step);
            size_t taken = 0;
            size_t made = 0;
            CHECK(ploxen_unpacker_create(codec, &unpacker) == PLOXEN_OK);
            if (unpacker == NULL) return;
            memset(out, 0xA5, sizeof out);
            do {
                /* 100 bytes of room, or what is left of the 3064 near the end, so the unpacker is
                   never offered room outside the array. */
                const size_t room = made + 100 < sizeof out ? 100 : sizeof out - made;
                ploxen_unpacker_step(unpacker, packed + taken, size - taken, out + made, room, 1, &step);
                taken += step.consumed;
                made += step.produced;
                /* Looks at everything after the produced bytes, the unused part of the room just
                   offered included, and does so after each step, not just at the end. */
                CHECK(untouched(out + made, sizeof out - made));
            } while (!step.finished && made < sizeof out);
            CHECK(step.status == PLOXEN_OK && made == sizeof text && memcmp(out, text, sizeof text) == 0);
            ploxen_unpacker_free(unpacker);
        }
    }
}

/* Pointers: the ones a call writes through are required, the optional
 * ones may be NULL, and a struct must say its size. */
static void test_pointer_contracts(void) {
    /* The header states 5 packed and 10 unpacked bytes, but the stream is the one that gives "abc"
       in test_decoders. Good reads of this entry thus end in PLOXEN_SIZE_MISMATCH, with 3 bytes
       produced. */
    static const uint8_t volume[13 + 5] = {0, 0, 0, 5, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0x30, 0x98, 0x8C, 0x78, 0x00};
    ploxen_archive* archive = NULL;
    ploxen_entry_read read = PLOXEN_INIT(ploxen_entry_read);
    ploxen_entry_read unsized;
    ploxen_decode_result result;
    void* bytes = &read;
    uint8_t out[16];
    size_t produced = 0;
    uint64_t size = 1;

    /* A NULL archive: the buffer pointer is cleared and the read says why. */
    CHECK(ploxen_entry_read_alloc(NULL, 0, &bytes, &read) == PLOXEN_INVALID_ARGUMENT);
    CHECK(bytes == NULL && read.status == PLOXEN_INVALID_ARGUMENT && read.produced == 0);
    /* Set back to PLOXEN_OK, so that the status found after the next call must have been written
       by it. A missing buffer pointer does not keep the library from filling the read struct. */
    read.status = PLOXEN_OK;
    CHECK(ploxen_entry_read_alloc(NULL, 0, NULL, &read) == PLOXEN_INVALID_ARGUMENT);
    CHECK(read.status == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_entry_read_into(NULL, 0, out, sizeof out, &read) == PLOXEN_INVALID_ARGUMENT);
    CHECK(read.status == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_lzs_pack("ab", 2, out, sizeof out, NULL, NULL) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_dcl_implode("ab", 2, out, sizeof out, NULL, NULL) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_lzs_pack("ab", 2, NULL, 8, NULL, &produced) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_archive_volume_size(NULL, &size) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_archive_layout(NULL, NULL) == PLOXEN_INVALID_ARGUMENT);

    /* A struct with no size stated, say one left zeroed, is refused untouched. */
    memset(&unsized, 0, sizeof unsized);
    memset(&result, 0, sizeof result);
    /* The stream itself is good, so the refusal comes from struct_size being 0. PLOXEN_INIT exists
       to set that field. */
    CHECK(ploxen_lzs_unpack("\x30\x98\x8C\x78\x00", 5, out, sizeof out, &result) == PLOXEN_INVALID_ARGUMENT);
    CHECK(result.produced == 0);
    CHECK(ploxen_archive_open_memory(gen32_map, sizeof gen32_map, volume, sizeof volume, NULL, &archive) == PLOXEN_OK);
    if (archive == NULL) return;
    CHECK(ploxen_entry_read_into(archive, 0, out, sizeof out, &unsized) == PLOXEN_INVALID_ARGUMENT);
    CHECK(unsized.status == 0 && unsized.produced == 0);
    /* Optional structs may be NULL. */
    CHECK(ploxen_entry_read_into(archive, 0, out, sizeof out, NULL) == PLOXEN_SIZE_MISMATCH);
    /* The buffer addresses are for a lack of memory alone: never an
     * address freed since. */
    read.packed_buffer = read.output_buffer = 1;
    /* The two address fields were set to 1 just before, so the zeros below show that the call
       clears old values even when it ends in an error. */
    CHECK(ploxen_entry_read_alloc(archive, 0, &bytes, &read) == PLOXEN_SIZE_MISMATCH);
    CHECK(bytes != NULL && read.packed_buffer == 0 && read.output_buffer == 0);
    ploxen_free(bytes);
    CHECK(ploxen_archive_volume_size(archive, &size) == PLOXEN_OK && size == sizeof volume);
    ploxen_archive_close(archive);
    CHECK(ploxen_archive_open_memory(gen32_map, sizeof gen32_map, NULL, 0, NULL, &archive) == PLOXEN_OK);
    /* size held 18 from the call before, so the 0 shows that a failure clears the output as well. */
    CHECK(ploxen_archive_volume_size(archive, &size) == PLOXEN_NO_VOLUME && size == 0);
    ploxen_archive_close(archive);
}

/* A program built against an older header: its structs lack the fields
 * added since. The library fills what they hold and writes nothing past
 * them, and takes the defaults for the options they cannot give. */
static void test_shorter_structs(const char* source) {
    /* struct_size tells the library how much of the struct the caller has, so fields have to keep
       their order and new ones may be added at the end only. */
    typedef struct {
        uint32_t struct_size;
        int32_t status;
        size_t produced;
        size_t consumed;
        int32_t literal_mode;
    } older_decode_result; /* no dictionary_bits */
    typedef struct {
        uint32_t struct_size;
        int32_t map_format;
        int32_t volume_format;
        int32_t unpacking;
    } older_archive_options; /* no volume_beside_map */
    static const uint8_t dcl_abc[] = {0x00, 0x04, 0xC2, 0x88, 0x19, 0x0B, 0xF8, 0x07};
    /* The array after the older struct is as large as the whole current one, so a library that
       ignored struct_size would still write inside the union, where the 0xA5 check finds it. */
    union {
        ploxen_decode_result whole;
        struct {
            older_decode_result older;
            uint8_t after[sizeof(ploxen_decode_result)];
        } s;
    } place;
    /* The extra integer directly after the older options stands where volume_beside_map would be
       read by a library that ignored struct_size. */
    struct {
        older_archive_options older;
        int32_t after; /* what lies beyond it in the caller's memory */
    } options;
    char map[4096];
    ploxen_archive* archive = NULL;
    uint8_t out[8];

    /* The fill comes first and struct_size second, as the other order would wipe the size. It also
       gives status and the counts wrong values, so the ones checked below must come from the call. */
    memset(&place, 0xA5, sizeof place);
    place.s.older.struct_size = sizeof(older_decode_result);
    CHECK(ploxen_dcl_explode(dcl_abc, sizeof dcl_abc, out, sizeof out, (ploxen_decode_result*)&place) == PLOXEN_OK);
    CHECK(place.s.older.struct_size == sizeof(older_decode_result) && place.s.older.status == PLOXEN_OK);
    CHECK(place.s.older.produced == 3 && place.s.older.consumed == sizeof dcl_abc && place.s.older.literal_mode == 0);
    CHECK(untouched((const uint8_t*)&place + sizeof(older_decode_result),
                    sizeof place - sizeof(older_decode_result)));

    /* A newer caller's larger struct comes back with the size the library
     * filled, and the bytes past it as the caller left them. */
    {
        struct {
            ploxen_decode_result known;
            int64_t added_later;
        } newer;
        memset(&newer, 0xA5, sizeof newer);
        newer.known.struct_size = sizeof newer;
        CHECK(ploxen_dcl_explode(dcl_abc, sizeof dcl_abc, out, sizeof out, &newer.known) == PLOXEN_OK);
        /* The size comes back lowered to what this library knows, which tells a newer caller that
           added_later was not filled. For the older struct above, the size stays as the caller
           gave it. */
        CHECK(newer.known.struct_size == sizeof(ploxen_decode_result) && newer.known.produced == 3);
        CHECK(untouched((const uint8_t*)&newer.added_later, sizeof newer.added_later));
    }

    /* Past the older options, 1 would ask for the volume beside the map. */
    snprintf(map, sizeof map, "%s/samples/gen1/resource.map", source);
    memset(&options, 0, sizeof options);
    options.older.struct_size = sizeof options.older;
    options.after = 1;
    CHECK(ploxen_archive_open(map, NULL, (const ploxen_archive_options*)&options, &archive) == PLOXEN_OK);
    /* Had the 1 been read, the sample volume beside the map would have been opened. The default
       name is reported even though no such file was opened. The check needs a current directory
       without a resource.000 of its own. */
    CHECK(ploxen_archive_has_volume(archive) == 0 && strcmp(ploxen_archive_volume_name(archive), "resource.000") == 0);
    ploxen_archive_close(archive);
}

/* Judging from files: the volume among other files, the settings found. */
static void test_judging(const char* source) {
    char map[4096], volume[4096];
    const char* candidates[2];
    ploxen_judgement j = PLOXEN_INIT(ploxen_judgement);
    snprintf(map, sizeof map, "%s/samples/gen32/resource.map", source);
    snprintf(volume, sizeof volume, "%s/samples/gen32/reszeb.000", source);
    candidates[0] = map;
    candidates[1] = volume;
    /* The map itself is the first candidate, and it must not be taken for the volume: j.volume is
       an index into candidates, and 1 is the real volume. */
    CHECK(ploxen_judge_files(map, candidates, 2, NULL, &j) == PLOXEN_OK);
    CHECK(j.verdict == PLOXEN_VERDICT_CLEAN && j.volume == 1 && j.map_format == 32 && j.unpacking == PLOXEN_LZS);
    CHECK(j.sampled == j.entries && j.past_volume == 0 && j.decodes_failed == 0 && j.decodes_tried > 0);
    /* Finding no volume is a result and not an error: the call returns PLOXEN_OK and the verdict
       carries the answer. A file that is no map is treated the same way below, so callers must
       look at both. */
    CHECK(ploxen_judge_files(map, NULL, 0, NULL, &j) == PLOXEN_OK && j.verdict == PLOXEN_VERDICT_NO_VOLUME);
    CHECK(ploxen_judge_files(map, NULL, 1, NULL, &j) == PLOXEN_INVALID_ARGUMENT);
    CHECK(ploxen_judge_files(volume, candidates, 2, NULL, &j) == PLOXEN_OK && j.verdict == PLOXEN_VERDICT_NOT_A_MAP);
    /* A reading: the map read as generation 1 breaks a rule; the judgement
     * proposes generation 32 and names the volume beside the map. */
    {
        ploxen_archive_options options = PLOXEN_INIT(ploxen_archive_options);
        ploxen_archive* archive = NULL;
        char found[4096], none[1];
        /* The wrong generation is forced on purpose. The archive still opens, and its default
           volume name is that of generation 1, resource.000, while the sample's volume is called
           reszeb.000. */
        options.map_format = PLOXEN_GENERATION_1;
        options.volume_beside_map = 1;
        CHECK(ploxen_archive_open(map, NULL, &options, &archive) == PLOXEN_OK);
        /* 4 is not a defined flag, and it is refused instead of being ignored. */
        CHECK(ploxen_archive_judge(archive, NULL, 4, &j, NULL, 0, NULL, 0) == PLOXEN_INVALID_ARGUMENT);
        CHECK(ploxen_archive_judge(archive, NULL, PLOXEN_JUDGE_BESIDE_MAP, &j, none, sizeof none, found,
                                   sizeof found) == PLOXEN_OK);
        /* j.map_format is the proposed generation, 32, not the 1 the archive was opened with. The
           archive keeps its own settings, so a caller has to open the map again to use the
           proposal. */
        CHECK(j.reading != 0 && j.judged == 1 && j.proposal == PLOXEN_PROPOSE_SETTINGS && j.map_format == 32);
        CHECK(none[0] == '\0' && strcmp(found, volume) == 0);
        /* A path that does not fit is given as "". */
        CHECK(ploxen_archive_judge(archive, NULL, 0, &j, NULL, 0, none, sizeof none) == PLOXEN_OK && none[0] == '\0');
        ploxen_archive_close(archive);
    }
    snprintf(map, sizeof map, "%s/samples/no-such.map", source);
    /* A map that cannot be opened is a failed call, with its own status, unlike the verdicts
       above. */
    CHECK(ploxen_judge_files(map, candidates, 2, NULL, &j) == PLOXEN_CANNOT_OPEN);
}

/* With no volume path, the default name in the map's folder on request;
 * else in the current directory, as the program looks for it. */
static void test_volume_beside_map(const char* source) {
    char map[4096];
    char expected[4096];
    ploxen_archive_options options = PLOXEN_INIT(ploxen_archive_options);
    ploxen_archive* archive = NULL;
    ploxen_entry_read read = PLOXEN_INIT(ploxen_entry_read);
    uint8_t out[16];
    snprintf(map, sizeof map, "%s/samples/gen1/resource.map", source);
    snprintf(expected, sizeof expected, "%s/samples/gen1/resource.000", source);
    options.volume_beside_map = 1;
    CHECK(ploxen_archive_open(map, NULL, &options, &archive) == PLOXEN_OK);
    /* The reported name is the map's folder joined to the default name, so it must match the path
       built here character for character. */
    CHECK(ploxen_archive_has_volume(archive) == 1 && strcmp(ploxen_archive_volume_name(archive), expected) == 0);
    CHECK(ploxen_entry_read_into(archive, 3, out, sizeof out, &read) == PLOXEN_OK);
    CHECK(memcmp(out, "Hello, archive!\n", 16) == 0);
    ploxen_archive_close(archive);
    CHECK(ploxen_archive_open(map, NULL, NULL, &archive) == PLOXEN_OK);
    /* Without the option the default name is looked up in the current directory, so this test too
       must run where there is no resource.000. */
    CHECK(ploxen_archive_has_volume(archive) == 0);
    ploxen_archive_close(archive);
}

int main(int argc, char** argv) {
    /* A wrong call exits with 2, so a test runner can tell it from failed checks, which exit with
       1. */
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
    test_one_numbering(argv[1]);
    test_wrong_options();
    test_short_entry();
    test_nothing_past_produced();
    test_pointer_contracts();
    test_shorter_structs(argv[1]);
    test_judging(argv[1]);
    test_volume_beside_map(argv[1]);
    printf("%d passed, %d failed\n", passed, failed);
    /* Decided by the failures alone. A test that returned early at a NULL handle has already
       counted at least one failed check, so it cannot end in exit code 0. */
    return failed == 0 ? 0 : 1;
}
