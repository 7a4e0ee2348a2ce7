// Preloaded into a program, makes every file system look like one that makes unnamed files
// (O_TMPFILE) but has no hard links, as some FUSE mounts do: a link fails with EPERM, so an unnamed
// file can never be given a name. Everything else passes through.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

static int refused(int error) {
    errno = error;
    return -1;
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    (void)from_folder, (void)from, (void)to_folder, (void)to, (void)flags;
    return refused(EPERM);
}

int link(const char* from, const char* to) {
    (void)from, (void)to;
    return refused(EPERM);
}
