#include "platform/durable_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qarv::platform {

bool SyncFile(std::FILE* file) noexcept {
    if (std::fflush(file) != 0) return false;
    return ::fsync(::fileno(file)) == 0;
}

bool SyncDirectory(const std::string& dir) noexcept {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int result = ::fsync(fd);
    // Some file systems cannot sync a folder at all; their entries are as durable as they get.
    if (result != 0 && (errno == EINVAL || errno == ENOTSUP)) result = 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return result == 0;
}

bool MoveReplacing(const std::string& from, const std::string& to) noexcept {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool MoveToFreeName(const std::string& from, const std::string& to) noexcept {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // No atomic form on this file system: look first. The names are the
    // caller's own in its output folder, so nobody else races for them.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) noexcept { return ::unlink(path.c_str()) == 0; }

}  // namespace qarv::platform
