#pragma once
// Strings of this system are bytes in the ANSI code page on Windows and UTF-8
// elsewhere. Formats that require UTF-8 (JSON) convert at the edge.
#include <string>
#include <string_view>

namespace qarv::platform {

// True where the file system and the A calls speak the ANSI code page
// (Windows): stored names are then used as they are, without conversion.
[[nodiscard]] bool SystemTextIsAnsi() noexcept;

// The system's ANSI text as UTF-8; unchanged where the system's text is UTF-8.
[[nodiscard]] std::string AnsiToUtf8(std::string_view text);
// UTF-8 as the system's ANSI text, characters it cannot show becoming the
// code page's default character; unchanged where the system's text is UTF-8.
[[nodiscard]] std::string Utf8ToAnsi(std::string_view text);

}  // namespace qarv::platform
