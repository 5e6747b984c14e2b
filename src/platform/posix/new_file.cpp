#include "platform/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace qarv {

std::FILE* CreateNewFile(const std::string& path) noexcept {
    // O_EXCL also refuses a symbolic link at the path, dangling or not.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(path.c_str());
    }
    return file;
}

bool RenameReplacing(const std::string& from, const std::string& to) noexcept {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace qarv
