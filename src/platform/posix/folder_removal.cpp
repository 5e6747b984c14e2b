#include "platform/folder_removal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/posix/tree_removal.hpp"

namespace qarv::platform {
namespace posix {
namespace {

// Deeper trees are left standing: an installer's folder is never this deep,
// and the bound keeps a signal handler's stack use fixed.
constexpr int kMaxDepth = 24;

struct DirectoryEntry64 {
    std::uint64_t Inode;
    std::int64_t Offset;
    unsigned short Length;
    unsigned char Type;
    char Name[1];
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Empties the folder open as `dir`. Entries are removed while the folder
// is read, which may hide others from that reading: passes repeat until one
// removes nothing.
void EmptyFolder(int dir, int depth) noexcept {
    alignas(8) char buffer[2048];
    for (bool removed = true; removed;) {
        removed = false;
        if (::lseek(dir, 0, SEEK_SET) != 0) return;
        for (;;) {
            const long length = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (length <= 0) break;
            for (long at = 0; at < length;) {
                const auto* entry = reinterpret_cast<const DirectoryEntry64*>(buffer + at);
                at += entry->Length;
                if (IsDotOrDotDot(entry->Name)) continue;
                if (::unlinkat(dir, entry->Name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if ((errno != EISDIR && errno != EPERM) || depth >= kMaxDepth) continue;
                const int sub = ::openat(dir, entry->Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) continue;
                EmptyFolder(sub, depth + 1);
                ::close(sub);
                if (::unlinkat(dir, entry->Name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
    }
}

}  // namespace

bool RemoveTreeNow(const char* path) noexcept {
    const int saved = errno;
    const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        EmptyFolder(dir, 0);
        ::close(dir);
    }
    const bool gone = ::rmdir(path) == 0 || errno == ENOENT;
    errno = saved;
    return gone;
}

}  // namespace posix

bool RemoveFolderTree(const std::string& path) { return posix::RemoveTreeNow(path.c_str()); }

}  // namespace qarv::platform
