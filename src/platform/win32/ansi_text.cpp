#include "platform/ansi_text.hpp"

#include <windows.h>

#include <climits>
#include <string>

namespace qarv::platform {

bool SystemTextIsAnsi() noexcept { return true; }
namespace {

std::string Convert(std::string_view text, UINT from, UINT to) {
    // Version strings and file names are far below the API's int limit.
    if (text.empty() || text.size() > INT_MAX / 4) return {};
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(from, 0, text.data(), length, nullptr, 0);
    if (wide <= 0) return {};
    std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(from, 0, text.data(), length, utf16.data(), wide);
    const int bytes = ::WideCharToMultiByte(to, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(to, 0, utf16.data(), wide, result.data(), bytes, nullptr, nullptr);
    return result;
}

}  // namespace

std::string AnsiToUtf8(std::string_view text) { return Convert(text, CP_ACP, CP_UTF8); }
std::string Utf8ToAnsi(std::string_view text) { return Convert(text, CP_UTF8, CP_ACP); }

}  // namespace qarv::platform
