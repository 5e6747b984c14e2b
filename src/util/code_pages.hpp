#pragma once
// Names in an archive are Windows ANSI strings. Where the system's own text is
// UTF-8, names are converted at the edge through these tables, so that a
// medium made on Linux shows the same names on Windows.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qarv {

// The ANSI code page names are stored in unless told otherwise: western Europe's.
inline constexpr int kDefaultCodePage = 1252;

[[nodiscard]] bool IsSupportedCodePage(int codePage) noexcept;
// The code pages the conversions know, lowest first.
[[nodiscard]] std::span<const int> SupportedCodePages() noexcept;

// UTF-8 text in `codePage`; nothing when the text is not valid UTF-8 or holds
// a character the code page has no byte for. ASCII is unchanged.
[[nodiscard]] std::optional<std::string> Utf8ToCodePage(std::string_view utf8, int codePage);
// Whether the text is well-formed UTF-8 (ASCII is).
[[nodiscard]] bool IsUtf8(std::string_view text);
// Bytes of `codePage` as UTF-8; every byte has a character, so this never fails.
[[nodiscard]] std::string CodePageToUtf8(std::string_view bytes, int codePage);

}  // namespace qarv
