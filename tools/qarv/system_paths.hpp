#pragma once
// Paths between std::filesystem and the library, which takes the system's
// text (the ANSI code page on Windows, UTF-8 elsewhere). A narrow path string
// of std::filesystem is neither on Windows, so both ways go through UTF-8.
#include <filesystem>
#include <string>

namespace qarv::tool {

[[nodiscard]] std::filesystem::path PathOf(const std::string& systemText);
[[nodiscard]] std::string SystemTextOf(const std::filesystem::path& path);

}  // namespace qarv::tool
