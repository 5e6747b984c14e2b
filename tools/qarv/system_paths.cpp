/*
 * Copies UTF-8 bytes unchanged to and from char8_t strings, leaving the conversion to the native
 * path encoding to std::filesystem.
 */
#include "system_paths.hpp"

namespace qarv::tool {

std::filesystem::path PathOf(const std::string& systemText) {
    return std::filesystem::path(std::u8string(systemText.begin(), systemText.end()));
}

std::string SystemTextOf(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace qarv::tool
