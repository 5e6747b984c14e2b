#include "platform/free_room.hpp"

#include <windows.h>

#include "platform/win32/wide_text.hpp"

namespace qarv::platform {

std::optional<std::uint64_t> FreeRoom(const std::string& folder) {
    ULARGE_INTEGER available{};
    // What this user may still write, quotas included.
    if (!GetDiskFreeSpaceExW(WideText(folder).c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
}

}  // namespace qarv::platform
