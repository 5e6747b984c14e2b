/*
 * Passes text through unchanged in both directions, since this side reports no ANSI code page; the
 * optional results are always filled.
 */
#include "platform/ansi_text.hpp"

namespace qarv::platform {

bool SystemHasAnsiCodePage() noexcept { return false; }

std::string AnsiToUtf8(std::string_view text) { return std::string(text); }
std::optional<std::string> AnsiNameToUtf8(std::string_view name) { return std::string(name); }
std::optional<std::string> Utf8ToAnsi(std::string_view text) { return std::string(text); }

}  // namespace qarv::platform
