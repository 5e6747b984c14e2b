#include "platform/free_room.hpp"

#include <sys/statvfs.h>

namespace qarv::platform {

std::optional<std::uint64_t> FreeRoom(const std::string& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
    // f_bavail: the blocks left to users who are not root.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace qarv::platform
