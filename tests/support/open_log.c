/* SPDX-FileCopyrightText: 2026 The ploxen authors
 * SPDX-License-Identifier: MIT */
/* Preloaded into a program under test (LD_PRELOAD), it appends the path of
 * every file the program opens, and of every folder it lists, to the file
 * named by PLOXEN_OPEN_LOG: a test can then tell which files a run
 * touched. Linux only; the real calls are found with dlsym(RTLD_NEXT). */
#define _GNU_SOURCE
/* Each name below is defined once, as itself: no redirection of open to
 * open64 by the build's large-file setting. */
#undef _FILE_OFFSET_BITS
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

typedef int (*open_call)(const char*, int, ...);
typedef int (*openat_call)(int, const char*, int, ...);
typedef DIR* (*opendir_call)(const char*);

static void note(const char* what, const char* path) {
    const char* log = getenv("PLOXEN_OPEN_LOG");
    if (log == NULL || path == NULL) return;
    open_call real = (open_call)dlsym(RTLD_NEXT, "open");
    int fd = real(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char line[4200];
    int length = snprintf(line, sizeof line, "%s %s\n", what, path);
    if (length > 0) (void)!write(fd, line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
    close(fd);
}

static mode_t mode_of(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

#define OPEN_LIKE(name)                                                    \
    int name(const char* path, int flags, ...) {                          \
        va_list arguments;                                                 \
        va_start(arguments, flags);                                        \
        mode_t mode = mode_of(flags, arguments);                           \
        va_end(arguments);                                                 \
        note("open", path);                                                \
        return ((open_call)dlsym(RTLD_NEXT, #name))(path, flags, mode);    \
    }
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name)                                                       \
    int name(int folder, const char* path, int flags, ...) {                   \
        va_list arguments;                                                      \
        va_start(arguments, flags);                                             \
        mode_t mode = mode_of(flags, arguments);                                \
        va_end(arguments);                                                      \
        note("open", path);                                                     \
        return ((openat_call)dlsym(RTLD_NEXT, #name))(folder, path, flags, mode); \
    }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

DIR* opendir(const char* path) {
    note("list", path);
    return ((opendir_call)dlsym(RTLD_NEXT, "opendir"))(path);
}

typedef FILE* (*fopen_call)(const char*, const char*);
#define FOPEN_LIKE(name)                                               \
    FILE* name(const char* path, const char* how) {                    \
        note("open", path);                                            \
        return ((fopen_call)dlsym(RTLD_NEXT, #name))(path, how);       \
    }
FOPEN_LIKE(fopen)
FOPEN_LIKE(fopen64)
