#include "system_paths.hpp"

#include "platform/ansi_text.hpp"

namespace qarv::tool {

std::filesystem::path PathOf(const std::string& systemText) {
    const std::string utf8 = platform::AnsiToUtf8(systemText);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string SystemTextOf(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return platform::Utf8ToAnsi(std::string(utf8.begin(), utf8.end()));
}

}  // namespace qarv::tool
