/* An LD_PRELOAD library that makes chosen file calls of a program fail, so
 * that tests can meet a full disk, an I/O error, a failed sync or close on
 * demand. Configured by the environment:
 *   QARV_FAULT_OP       read | write | fsync | close | rename | open (open: creating opens only)
 *                       | date (futimens)
 *   QARV_FAULT_PATTERN  a text the file's path must contain (rename: the source)
 *   QARV_FAULT_OFFSET   read only: only a read that covers this byte of the file counts, so
 *                       that the one reader of that byte meets the fault, on whichever thread
 *   QARV_FAULT_NTH      the first matching call to fail, counted from 1 (default 1)
 *   QARV_FAULT_TIMES    how many calls fail from there on, 0 for all (default 0)
 *   QARV_FAULT_ERRNO    ENOSPC, EIO, EACCES, EINTR, EDQUOT, EROFS or a number
 *   QARV_FAULT_SIGNAL   instead of failing, raise this signal number at that call
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/* Counted by every thread of the program. */
static long g_seen;

static int ErrnoByName(const char* name) {
    static const struct {
        const char* name;
        int value;
    } known[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}, {"EINTR", EINTR},
                 {"EDQUOT", EDQUOT}, {"EROFS", EROFS}, {"EISDIR", EISDIR}};
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
        if (strcmp(known[i].name, name) == 0) return known[i].value;
    return atoi(name);
}

static long EnvNumber(const char* name, long fallback) {
    const char* text = getenv(name);
    return text != NULL && *text != '\0' ? atol(text) : fallback;
}

/* Whether this call of `op` on `path` is one to fail; counts matching calls. */
static int ShouldFail(const char* op, const char* path) {
    const char* wanted = getenv("QARV_FAULT_OP");
    const char* pattern = getenv("QARV_FAULT_PATTERN");
    if (wanted == NULL || strcmp(wanted, op) != 0 || path == NULL) return 0;
    if (pattern != NULL && strstr(path, pattern) == NULL) return 0;
    const long nth = EnvNumber("QARV_FAULT_NTH", 1);
    const long times = EnvNumber("QARV_FAULT_TIMES", 0);
    const long seen = __atomic_add_fetch(&g_seen, 1, __ATOMIC_SEQ_CST);
    return seen >= nth && (times == 0 || seen < nth + times);
}

/* Fails the call (returns -1 with errno set) or raises the chosen signal. */
static int Fail(void) {
    const long sig = EnvNumber("QARV_FAULT_SIGNAL", 0);
    if (sig != 0) {
        raise((int)sig);
        return 0;
    }
    const char* name = getenv("QARV_FAULT_ERRNO");
    errno = name != NULL ? ErrnoByName(name) : EIO;
    return -1;
}

static int PathOfFd(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n < 0) return 0;
    path[n] = '\0';
    return 1;
}

static int FdMatches(const char* op, int fd) {
    if (getenv("QARV_FAULT_OP") == NULL || strcmp(getenv("QARV_FAULT_OP"), op) != 0) return 0;
    char path[4096];
    return PathOfFd(fd, path, sizeof path) && ShouldFail(op, path);
}

#define NEXT(name, type) ((type)dlsym(RTLD_NEXT, name))

/* Whether a read of `count` bytes at fd's position covers QARV_FAULT_OFFSET, when one is set. */
static int CoversOffset(int fd, size_t count) {
    const long offset = EnvNumber("QARV_FAULT_OFFSET", -1);
    if (offset < 0) return 1;
    const off_t here = lseek(fd, 0, SEEK_CUR);
    return here >= 0 && here <= offset && offset < here + (off_t)count;
}

ssize_t read(int fd, void* buffer, size_t count) {
    if (CoversOffset(fd, count) && FdMatches("read", fd) && Fail() < 0) return -1;
    return NEXT("read", ssize_t (*)(int, void*, size_t))(fd, buffer, count);
}

/* Positioned reads (the extraction reads volumes by offset) count as reads. */
static int CoversOffsetAt(off_t at, size_t count) {
    const long offset = EnvNumber("QARV_FAULT_OFFSET", -1);
    return offset < 0 || (at <= offset && offset < at + (off_t)count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t at) {
    if (CoversOffsetAt(at, count) && FdMatches("read", fd) && Fail() < 0) return -1;
    return NEXT("pread", ssize_t (*)(int, void*, size_t, off_t))(fd, buffer, count, at);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t at) {
    if (CoversOffsetAt(at, count) && FdMatches("read", fd) && Fail() < 0) return -1;
    return NEXT("pread64", ssize_t (*)(int, void*, size_t, off_t))(fd, buffer, count, at);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    if (FdMatches("write", fd) && Fail() < 0) return -1;
    return NEXT("write", ssize_t (*)(int, const void*, size_t))(fd, buffer, count);
}

int fsync(int fd) {
    if (FdMatches("fsync", fd) && Fail() < 0) return -1;
    return NEXT("fsync", int (*)(int))(fd);
}

int close(int fd) {
    if (FdMatches("close", fd)) {
        /* The descriptor is released all the same, as Linux does. */
        NEXT("close", int (*)(int))(fd);
        return Fail();
    }
    return NEXT("close", int (*)(int))(fd);
}

int futimens(int fd, const struct timespec times[2]) {
    if (FdMatches("date", fd) && Fail() < 0) return -1;
    return NEXT("futimens", int (*)(int, const struct timespec*))(fd, times);
}

int rename(const char* from, const char* to) {
    if (ShouldFail("rename", from) && Fail() < 0) return -1;
    return NEXT("rename", int (*)(const char*, const char*))(from, to);
}

static int OpenWith(const char* symbol, const char* path, int flags, va_list args) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) mode = (mode_t)va_arg(args, int);
    if ((flags & O_CREAT) && ShouldFail("open", path) && Fail() < 0) return -1;
    return NEXT(symbol, int (*)(const char*, int, ...))(path, flags, mode);
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenWith("open", path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenWith("open64", path, flags, args);
    va_end(args);
    return fd;
}
