/*
 * Converts between the system's ANSI code page and UTF-8 by way of UTF-16, the form the Windows
 * calls convert to and from. AnsiToUtf8 falls back to empty text, while the other two conversions
 * return an empty optional for text they cannot carry over exactly.
 */
#include "platform/ansi_text.hpp"

#include <windows.h>

#include <climits>

#include "platform/win32/wide_text.hpp"

namespace qarv::platform {
namespace {

// Names and version strings are far below the API's int limit.
std::optional<std::wstring> AnsiToWide(std::string_view text, DWORD flags) {
    // The API treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return std::wstring();
    if (text.size() > INT_MAX / 4) return std::nullopt;
    const int length = static_cast<int>(text.size());
    // Without a buffer the call only measures; the second call fills the string.
    const int wide = ::MultiByteToWideChar(CP_ACP, flags, text.data(), length, nullptr, 0);
    if (wide <= 0) return std::nullopt;
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, flags, text.data(), length, result.data(), wide);
    return result;
}

}  // namespace

bool SystemHasAnsiCodePage() noexcept { return true; }

std::string AnsiToUtf8(std::string_view text) { return Utf8Text(AnsiToWide(text, 0).value_or(std::wstring())); }

std::optional<std::string> AnsiNameToUtf8(std::string_view name) {
    // The flag makes an invalid byte fail the call instead of being replaced.
    const std::optional<std::wstring> wide = AnsiToWide(name, MB_ERR_INVALID_CHARS);
    if (!wide) return std::nullopt;
    return Utf8Text(*wide);
}

std::optional<std::string> Utf8ToAnsi(std::string_view text) {
    if (text.empty()) return std::string();
    const std::wstring wide = WideText(text);
    // The text was not empty, so an empty result here means that it could not be converted.
    if (wide.empty() || wide.size() > INT_MAX / 4) return std::nullopt;
    const int length = static_cast<int>(wide.size());
    // A system whose ANSI code page is UTF-8 takes neither the flag nor the
    // question, and holds every character.
    const bool utf8System = ::GetACP() == CP_UTF8;
    // Otherwise a missing character could become a similar one without usedDefault being set.
    const DWORD flags = utf8System ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* askDefault = utf8System ? nullptr : &usedDefault;
    const int bytes = ::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, askDefault);
    if (bytes <= 0 || usedDefault) return std::nullopt;
    std::string result(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, result.data(), bytes, nullptr, nullptr);
    return result;
}

}  // namespace qarv::platform
