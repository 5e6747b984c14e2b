#pragma once
// The room left on the file system of a folder, so that the loader can
// refuse a medium that does not fit before it writes anything.
#include <cstdint>
#include <optional>
#include <string>

namespace qarv::platform {

// Bytes this user may still write on the folder's file system; none when
// the system cannot tell.
[[nodiscard]] std::optional<std::uint64_t> FreeRoom(const std::string& folder);

}  // namespace qarv::platform
