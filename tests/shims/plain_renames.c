// Preloaded into a program, makes every file system look like one of those FUSE and network mounts
// that rename only plainly: a no-replace rename fails with EINVAL, a hard link with EPERM (built with
// no_hard_links.c), and an unnamed file (O_TMPFILE) with EOPNOTSUPP, as their kernels answer.
// Everything else passes through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>

static int refused(int error) {
    errno = error;
    return -1;
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags) {
    if (flags & RENAME_NOREPLACE) return refused(EINVAL);
    int (*real)(int, const char*, int, const char*, unsigned int) = dlsym(RTLD_NEXT, "renameat2");
    return real(from_folder, from, to_folder, to, flags);
}

int openat(int folder, const char* path, int flags, ...) {
    if ((flags & O_TMPFILE) == O_TMPFILE) return refused(EOPNOTSUPP);
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    int (*real)(int, const char*, int, mode_t) = dlsym(RTLD_NEXT, "openat");
    return real(folder, path, flags, mode);
}

// The same function in glibc on 64-bit systems, under its large-file name.
int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));
