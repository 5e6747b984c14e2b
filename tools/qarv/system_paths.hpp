#pragma once
// Paths between std::filesystem and the library, which takes UTF-8 on every
// system. A narrow path string of std::filesystem is not UTF-8 on Windows,
// so both ways go through char8_t.
#include <filesystem>
#include <string>

namespace qarv::tool {

[[nodiscard]] std::filesystem::path PathOf(const std::string& systemText);
[[nodiscard]] std::string SystemTextOf(const std::filesystem::path& path);

}  // namespace qarv::tool
