/*
 * Creates files under names not yet taken and renames over existing ones.
 */
#include "platform/new_file.hpp"

#include <windows.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cstdio>

namespace qarv {

std::FILE* CreateNewFile(const std::string& path) noexcept {
    int fd = -1;
    // _O_EXCL fails on an existing name, so its contents are never truncated.
    if (_sopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYWR, _S_IREAD | _S_IWRITE) != 0)
        return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    // Without a stream nothing else would close the descriptor, and the empty file would keep the
    // name taken.
    if (file == nullptr) {
        _close(fd);
        std::remove(path.c_str());
    }
    return file;
}

bool RenameReplacing(const std::string& from, const std::string& to) noexcept {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}

}  // namespace qarv
