#include "archive/format/archive_names.hpp"

#include "archive/format/medium_options.hpp"
#include "platform/ansi_text.hpp"
#include "util/strings.hpp"

namespace qarv {

ArchiveNames ArchiveNames::ForMedium(const TFileHeaders& headers, int fallback) {
    const int recorded = ReadMediumOptions(headers).CodePage;
    return ArchiveNames(IsSupportedCodePage(recorded) ? recorded : fallback);
}

std::optional<std::string> ArchiveNames::ToStored(std::string_view systemText) const {
    if (platform::SystemHasAnsiCodePage()) return platform::Utf8ToAnsi(systemText);
    return Utf8ToCodePage(systemText, codePage_);
}

std::string ArchiveNames::ToSystem(std::string_view stored) const {
    if (platform::SystemHasAnsiCodePage()) return platform::AnsiToUtf8(stored);
    return CodePageToUtf8(stored, codePage_);
}

std::string ArchiveNames::ToShown(std::string_view stored) const { return Shown(ToSystem(stored)); }

std::string ArchiveNames::ToShownMessage(std::string_view message) const {
    return IsUtf8(message) ? Shown(message) : ToShown(message);
}

std::optional<std::string> ArchiveNames::ToFileName(std::string_view stored) const {
    if (platform::SystemHasAnsiCodePage()) return std::nullopt;
    return CodePageToUtf8(stored, codePage_);
}

}  // namespace qarv
