#include "platform/ansi_text.hpp"

namespace qarv::platform {

bool SystemTextIsAnsi() noexcept { return false; }

std::string AnsiToUtf8(std::string_view text) { return std::string(text); }
std::string Utf8ToAnsi(std::string_view text) { return std::string(text); }

}  // namespace qarv::platform
