#pragma once
// Inside the program every text (paths, messages) is UTF-8, on every system.
// Stored member names and version texts of archives are Windows ANSI text;
// on Windows they are converted with the system's ANSI code page exactly where
// a file is named or a name is shown. Elsewhere the caller chooses a code page
// table (util/code_pages.hpp), and these functions leave the bytes as they are.
#include <optional>
#include <string>
#include <string_view>

namespace qarv::platform {

// True where the system has an ANSI code page of its own (Windows), which
// stored names are converted with; elsewhere a code page is chosen.
[[nodiscard]] bool SystemHasAnsiCodePage() noexcept;

// ANSI text as UTF-8 for showing: never fails, a byte sequence the code page
// does not define becomes U+FFFD.
[[nodiscard]] std::string AnsiToUtf8(std::string_view text);

// A stored name as the name of a file: the same file the A calls name for
// every name the code page holds; nothing for a byte sequence it does not
// define (a broken double-byte character), so no file is written under a
// guessed name.
[[nodiscard]] std::optional<std::string> AnsiNameToUtf8(std::string_view name);

// UTF-8 as ANSI text; nothing when a character has no byte in the code page
// (no best-fit replacement either: a name would change).
[[nodiscard]] std::optional<std::string> Utf8ToAnsi(std::string_view text);

}  // namespace qarv::platform
