// SPDX-License-Identifier: GPL-3.0-or-later
/* Fault injection for the whole program, preloaded (LD_PRELOAD): counts the file
 * calls made on paths under RC_FAULT_ROOT (and on the descriptors and streams opened
 * there), and makes one of them fail.
 *
 *   RC_FAULT_ROOT=DIR      only calls on DIR and below count (required)
 *   RC_FAULT_COUNTS=FILE   at exit, writes "kind count" lines to FILE
 *   RC_FAULT_KIND=KIND     with RC_FAULT_AT=N: the Nth call of KIND fails, once
 *   RC_FAULT_LOG=FILE      when the fault fires, "kind n path" is written to FILE
 *   RC_FAULT_ERRNO=N       the fault fails with errno N instead of its kind's usual one
 *   RC_FAULT_THREAD=NAME   only calls made on threads of that name count
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Each Kind indexes kNames, kErrors and g_counts, and KINDS, the last entry, is their length.
enum Kind { OPEN, READ, WRITE, CLOSE, LSEEK, RENAME, FSYNC, UNLINK, MKDIR, FOPEN, FCLOSE, FLOCK, KINDS };
// These names are what RC_FAULT_KIND is matched against and what Report writes.
static const char* const kNames[KINDS] = {"open",   "read",  "write", "close", "lseek",  "rename",
                                          "fsync",  "unlink", "mkdir", "fopen", "fclose", "flock"};
/* What each kind fails with: what a full disk, a lost device or a refused folder gives. */
static const int kErrors[KINDS] = {EACCES, EIO, ENOSPC, EIO, EIO, EACCES, EIO, EACCES, EACCES, EACCES, ENOSPC, ENOLCK};

// Descriptors at MAX_FD or above are never tracked, so calls on them are never counted.
#define MAX_FD 4096
// g_tracked[fd] is nonzero while fd was opened on a path under the root. The read, write, seek,
// sync, lock and close wrappers consult it.
static char g_tracked[MAX_FD];
// Any thread may call the wrappers, so the counts are updated atomically.
static unsigned long g_counts[KINDS];
// -1 means no fault is armed. A kind is set only when both RC_FAULT_KIND and RC_FAULT_AT are given
// and the name matches.
static int g_faultKind = -1;
// Counts start at 1, so RC_FAULT_AT=1 fails the first call, and 0 or a non-number never fires.
static unsigned long g_faultAt;
static char g_root[4096];
// A length of 0, meaning the root is unset or too long for g_root, makes Under reject every path,
// so nothing is counted.
static size_t g_rootLength;
// When this is 0, the kind's own error from kErrors is used.
static int g_errno;
// Sixteen bytes is what PR_GET_NAME fills, and snprintf cuts a longer RC_FAULT_THREAD to 15
// characters.
static char g_thread[16];

// Looks up the next definition after this library, so each wrapper reaches the libc function; it
// aborts rather than return a null pointer.
static void* Real(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) abort();
    return f;
}

// Runs when the library is loaded, before main, so the settings are in place before any wrapped
// call.
__attribute__((constructor)) static void Setup(void) {
    const char* root = getenv("RC_FAULT_ROOT");
    if (root && strlen(root) < sizeof g_root) {
        strcpy(g_root, root);
        g_rootLength = strlen(g_root);
    }
    const char* thread = getenv("RC_FAULT_THREAD");
    if (thread) snprintf(g_thread, sizeof g_thread, "%s", thread);
    const char* number = getenv("RC_FAULT_ERRNO");
    if (number) g_errno = atoi(number);
    const char* kind = getenv("RC_FAULT_KIND");
    const char* at = getenv("RC_FAULT_AT");
    for (int k = 0; kind && at && k < KINDS; ++k)
        if (strcmp(kind, kNames[k]) == 0) {
            g_faultKind = k;
            g_faultAt = strtoul(at, NULL, 10);
        }
}

// Runs at exit. It uses the real fopen, so writing the report is neither counted nor failed by the
// open wrapper.
__attribute__((destructor)) static void Report(void) {
    const char* path = getenv("RC_FAULT_COUNTS");
    if (!path) return;
    FILE* (*real_fopen)(const char*, const char*) = Real("fopen");
    FILE* f = real_fopen(path, "w");
    if (!f) return;
    for (int k = 0; k < KINDS; ++k) fprintf(f, "%s %lu\n", kNames[k], __atomic_load_n(&g_counts[k], __ATOMIC_SEQ_CST));
    fclose(f);
}

// Null paths and an unset root give 0, and every relative path gives 1. An absolute path must
// equal the root or continue with '/': root "/tmp/r" takes "/tmp/r" and "/tmp/r/a" but not
// "/tmp/rx".
static int Under(const char* path) {
    if (!g_rootLength || !path) return 0;
    if (path[0] != '/') return 1; /* relative paths: the tests run inside the root */
    return strncmp(path, g_root, g_rootLength) == 0 && (path[g_rootLength] == '/' || path[g_rootLength] == 0);
}

static int Tracked(int fd) { return fd >= 0 && fd < MAX_FD && __atomic_load_n(&g_tracked[fd], __ATOMIC_SEQ_CST); }
static void Track(int fd, int on) {
    if (fd >= 0 && fd < MAX_FD) __atomic_store_n(&g_tracked[fd], (char)on, __ATOMIC_SEQ_CST);
}

// The log is opened anew for each fault with O_APPEND, so the lines of several runs add up. The
// real open keeps this open out of the counts.
static void Log(int kind, unsigned long n, const char* what) {
    const char* path = getenv("RC_FAULT_LOG");
    if (!path) return;
    int (*real_open)(const char*, int, ...) = Real("open");
    int fd = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[4200];
    int len = snprintf(line, sizeof line, "%s %lu %s\n", kNames[kind], n, what ? what : "");
    if (len > 0) {
        // snprintf returns the untruncated length, so the write is capped at what the buffer
        // holds.
        ssize_t ignored = write(fd, line, (size_t)len < sizeof line ? (size_t)len : sizeof line - 1);
        (void)ignored;
    }
    close(fd);
}

/* Counts one call of kind; true when this one is to fail (errno is then set). */
static int Fault(int kind, const char* what) {
    // With a thread name set, calls on other threads are neither counted nor failed.
    if (g_thread[0]) {
        char name[16] = "";
        if (prctl(PR_GET_NAME, name, 0, 0, 0) != 0 || strcmp(name, g_thread) != 0) return 0;
    }
    // The atomic increment gives every call a distinct number, so exactly one call across all
    // threads gets n equal to g_faultAt.
    const unsigned long n = __atomic_add_fetch(&g_counts[kind], 1, __ATOMIC_SEQ_CST);
    // Counts only grow, so the fault fires once.
    if (kind != g_faultKind || n != g_faultAt) return 0;
    Log(kind, n, what);
    errno = g_errno ? g_errno : kErrors[kind];
    return 1;
}

// The fault is taken before the real call, so a failed open creates nothing. dirfd -100000 selects
// the path-only form. The new descriptor's flag is set or cleared, so a reused number never keeps
// a stale flag.
static int OpenCommon(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    const int under = Under(path);
    if (under && Fault(OPEN, path)) return -1;
    int fd;
    if (dirfd == -100000) {
        int (*real)(const char*, int, ...) = Real(name);
        fd = real(path, flags, mode);
    } else {
        int (*real)(int, const char*, int, ...) = Real(name);
        fd = real(dirfd, path, flags, mode);
    }
    if (fd >= 0) Track(fd, under);
    return fd;
}

// The mode argument is read only with O_CREAT or O_TMPFILE, since open receives it only then;
// mode_t is promoted, so it is read as int.
static mode_t ModeOf(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0; }

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return OpenCommon("open", -100000, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return OpenCommon("open64", -100000, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return OpenCommon("openat", dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return OpenCommon("openat64", dirfd, path, flags, mode);
}

ssize_t read(int fd, void* buf, size_t n) {
    // The real function is looked up once and cached in the static.
    static ssize_t (*real)(int, void*, size_t);
    if (!real) real = Real("read");
    if (Tracked(fd) && Fault(READ, NULL)) return -1;
    return real(fd, buf, n);
}
ssize_t pread(int fd, void* buf, size_t n, off_t at) {
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real) real = Real("pread");
    if (Tracked(fd) && Fault(READ, NULL)) return -1;
    return real(fd, buf, n, at);
}
// pread64 forwards to pread, so both count as READ.
ssize_t pread64(int fd, void* buf, size_t n, off_t at) { return pread(fd, buf, n, at); }

ssize_t write(int fd, const void* buf, size_t n) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = Real("write");
    if (Tracked(fd) && Fault(WRITE, NULL)) return -1;
    return real(fd, buf, n);
}

int close(int fd) {
    static int (*real)(int);
    if (!real) real = Real("close");
    const int tracked = Tracked(fd);
    // Tracking is cleared before the real close, so a later open that gets the same number starts
    // untracked.
    Track(fd, 0);
    const int rc = real(fd);
    /* A close that fails still releases the descriptor, as on NFS. */
    if (tracked && rc == 0 && Fault(CLOSE, NULL)) return -1;
    return rc;
}

off_t lseek(int fd, off_t at, int whence) {
    static off_t (*real)(int, off_t, int);
    if (!real) real = Real("lseek");
    if (Tracked(fd) && Fault(LSEEK, NULL)) return -1;
    return real(fd, at, whence);
}
// lseek64 forwards to lseek, so both count as LSEEK.
off_t lseek64(int fd, off_t at, int whence) { return lseek(fd, at, whence); }

int fsync(int fd) {
    static int (*real)(int);
    if (!real) real = Real("fsync");
    if (Tracked(fd) && Fault(FSYNC, NULL)) return -1;
    return real(fd);
}

int flock(int fd, int op) {
    static int (*real)(int, int);
    if (!real) real = Real("flock");
    if (Tracked(fd) && Fault(FLOCK, NULL)) return -1;
    return real(fd, op);
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real) real = Real("rename");
    // A rename counts when either side is under the root, and the log names the destination.
    if ((Under(from) || Under(to)) && Fault(RENAME, to)) return -1;
    return real(from, to);
}

int unlink(const char* path) {
    static int (*real)(const char*);
    if (!real) real = Real("unlink");
    if (Under(path) && Fault(UNLINK, path)) return -1;
    return real(path);
}
int unlinkat(int dirfd, const char* path, int flags) {
    static int (*real)(int, const char*, int);
    if (!real) real = Real("unlinkat");
    // Only the path is tested; a relative path counts whatever dirfd names.
    if (Under(path) && Fault(UNLINK, path)) return -1;
    return real(dirfd, path, flags);
}
// rmdir and remove below also count as UNLINK.
int rmdir(const char* path) {
    static int (*real)(const char*);
    if (!real) real = Real("rmdir");
    if (Under(path) && Fault(UNLINK, path)) return -1;
    return real(path);
}
int remove(const char* path) {
    static int (*real)(const char*);
    if (!real) real = Real("remove");
    if (Under(path) && Fault(UNLINK, path)) return -1;
    return real(path);
}

int mkdir(const char* path, mode_t mode) {
    static int (*real)(const char*, mode_t);
    if (!real) real = Real("mkdir");
    if (Under(path) && Fault(MKDIR, path)) return -1;
    return real(path, mode);
}
char* mkdtemp(char* pattern) {
    static char* (*real)(char*);
    if (!real) real = Real("mkdtemp");
    // A faulted mkdtemp returns NULL with errno set, leaving the pattern untouched.
    if (Under(pattern) && Fault(MKDIR, pattern)) return NULL;
    return real(pattern);
}

// The fault is taken before the real fopen, and the stream's descriptor is tracked like an open
// one, so reads and writes through the stream are counted too.
static FILE* FopenCommon(const char* name, const char* path, const char* mode) {
    FILE* (*real)(const char*, const char*) = Real(name);
    const int under = Under(path);
    if (under && Fault(FOPEN, path)) return NULL;
    FILE* f = real(path, mode);
    if (f) Track(fileno(f), under);
    return f;
}
FILE* fopen(const char* path, const char* mode) { return FopenCommon("fopen", path, mode); }
FILE* fopen64(const char* path, const char* mode) { return FopenCommon("fopen64", path, mode); }

int fclose(FILE* f) {
    static int (*real)(FILE*);
    if (!real) real = Real("fclose");
    // The descriptor is read before the real fclose, after which the stream may no longer be used;
    // a null stream maps to -1, which is never tracked.
    const int fd = f ? fileno(f) : -1;
    const int tracked = Tracked(fd);
    Track(fd, 0);
    const int rc = real(f);
    /* What a full disk gives when the buffer is written out at the end. */
    if (tracked && rc == 0 && Fault(FCLOSE, NULL)) return EOF;
    return rc;
}
