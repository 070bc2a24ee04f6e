/* SPDX-FileCopyrightText: 2026 The ploxen authors
 * SPDX-License-Identifier: MIT */
/* Lists an archive with libploxen's C interface and saves one entry.
 * Usage: list_and_save_c <map> <volume> [entry number, from 1]
 * Build: cc list_and_save.c $(pkg-config --cflags --libs ploxen)
 * (a static link adds what pkg-config --static gives) */
#include <stdio.h>
#include <stdlib.h>

#include <ploxen/ploxen.h>

int main(int argc, char** argv) {
    ploxen_archive* archive = NULL;
    size_t d, e;
    if (argc < 3) {
        fprintf(stderr, "usage: %s <map> <volume> [entry number]\n", argv[0]);
        return 2;
    }
    /* The library run with must be the one compiled against or a later one
     * of the same major version. */
    if (!PLOXEN_VERSION_CHECK()) {
        fprintf(stderr, "%s: built for libploxen %s, found %s\n", argv[0], PLOXEN_VERSION_TEXT, ploxen_version());
        return 1;
    }
    if (ploxen_archive_open(argv[1], argv[2], NULL, &archive) != PLOXEN_OK) {
        fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    for (d = 0; d < ploxen_archive_directory_count(archive); ++d) {
        ploxen_directory directory = PLOXEN_INIT(ploxen_directory);
        const char* name;
        ploxen_archive_directory(archive, d, &directory);
        name = ploxen_type_name(directory.type);
        printf("type %u (%s): %u entries\n", (unsigned)directory.type, name ? name : "unknown", (unsigned)directory.entry_count);
        for (e = directory.first_entry; e < directory.first_entry + directory.entry_count; ++e) {
            ploxen_entry entry = PLOXEN_INIT(ploxen_entry);
            ploxen_archive_entry(archive, e, &entry);
            printf("  #%u id %u at %lx\n", (unsigned)(e + 1), (unsigned)entry.id, (unsigned long)entry.volume_offset);
        }
    }
    if (argc > 3) {
        const size_t index = (size_t)strtoul(argv[3], NULL, 10) - 1;
        ploxen_entry entry = PLOXEN_INIT(ploxen_entry);
        ploxen_entry_read read = PLOXEN_INIT(ploxen_entry_read);
        void* bytes = NULL;
        char file_name[16];
        FILE* file;
        ploxen_status status;
        if (ploxen_archive_entry(archive, index, &entry) != PLOXEN_OK) {
            fprintf(stderr, "%s: no entry %s\n", argv[0], argv[3]);
            ploxen_archive_close(archive);
            return 1;
        }
        /* A buffer comes back whenever the entry or any of its bytes was read. */
        status = ploxen_entry_read_alloc(archive, index, &bytes, &read);
        if (bytes == NULL) {
            fprintf(stderr, "%s: %s\n", argv[0], ploxen_status_text(status));
            ploxen_archive_close(archive);
            return 1;
        }
        if (status != PLOXEN_OK) fprintf(stderr, "%s: warning: %s\n", argv[0], ploxen_status_text(status));
        ploxen_output_file_name((uint16_t)entry.id, (uint8_t)entry.type, file_name, sizeof file_name);
        file = fopen(file_name, "wb");
        if (file != NULL) {
            /* Bytes nothing produced are saved as zeros. */
            size_t i;
            fwrite(bytes, 1, read.produced, file);
            for (i = read.produced; i < read.unpacked_size; ++i) fputc(0, file);
            fclose(file);
            printf("saved %s (%u bytes)\n", file_name, (unsigned)read.unpacked_size);
        }
        ploxen_free(bytes);
    }
    ploxen_archive_close(archive);
    return 0;
}
