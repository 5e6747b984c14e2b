/*
 * Flushes, moves and deletes files, reporting failure as false with the reason in errno, as C
 * library calls do. Each function that calls Windows translates its last error straight after the
 * failure, before another call can replace it.
 */
#include "platform/durable_files.hpp"

#include <windows.h>
#include <errno.h>
#include <io.h>

#include <cstdio>

namespace qarv::platform {
namespace {

void SetErrnoFromLastError() noexcept {
    switch (GetLastError()) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: errno = EEXIST; break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: errno = EACCES; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        default: errno = EIO; break;
    }
}

}  // namespace

bool SyncFile(std::FILE* file) noexcept {
    // The C library's own buffer must reach the system first, since FlushFileBuffers knows nothing
    // of it. On failure fflush has set errno itself.
    if (std::fflush(file) != 0) return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    if (FlushFileBuffers(handle)) return true;
    SetErrnoFromLastError();
    return false;
}

// Every move below is written through, which makes the folder's entries
// durable with it; a folder cannot be flushed by itself.
bool SyncDirectory(const std::string&) noexcept { return true; }

bool MoveReplacing(const std::string& from, const std::string& to) noexcept {
    // Without MOVEFILE_COPY_ALLOWED a file cannot be moved to another volume; that error is not in
    // the list above and becomes EIO.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    SetErrnoFromLastError();
    return false;
}

bool MoveToFreeName(const std::string& from, const std::string& to) noexcept {
    // With no replace flag, an existing target makes the move fail with EEXIST.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    SetErrnoFromLastError();
    return false;
}

bool RemoveFile(const std::string& path) noexcept {
    if (DeleteFileA(path.c_str())) return true;
    SetErrnoFromLastError();
    return false;
}

}  // namespace qarv::platform
