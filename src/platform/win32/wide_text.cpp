/*
 * Each conversion calls the system twice: without a buffer to learn the length, then to fill a
 * string of that size. Empty or oversized input gives an empty string, as does a failed first
 * call.
 */
#include "platform/win32/wide_text.hpp"

#include <windows.h>

#include <climits>

namespace qarv::platform {

std::wstring WideText(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int length = static_cast<int>(utf8.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (wide <= 0) return {};
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, result.data(), wide);
    return result;
}

std::string Utf8Text(std::wstring_view utf16) {
    // One UTF-16 unit becomes at most three UTF-8 bytes, so this limit keeps the byte count inside
    // an int.
    if (utf16.empty() || utf16.size() > INT_MAX / 4) return {};
    const int length = static_cast<int>(utf16.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, result.data(), bytes, nullptr, nullptr);
    return result;
}

}  // namespace qarv::platform
