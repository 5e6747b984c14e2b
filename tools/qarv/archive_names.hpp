#pragma once
// Stored names are Windows ANSI strings. On Windows they are the system's own
// text; elsewhere they are converted from and to UTF-8 through one ANSI code
// page, so that a medium made on Linux shows the same names on Windows.
#include <optional>
#include <string>
#include <string_view>

#include "util/code_pages.hpp"

namespace qarv {
class TQarvCompress;
}

namespace CLI {
class App;
}

namespace qarv::tool {

class ArchiveNames {
public:
    explicit ArchiveNames(int codePage = kDefaultCodePage) : codePage_(codePage) {}

    // A name of this system as it is stored; nothing when the code page has
    // no byte for one of its characters.
    [[nodiscard]] std::optional<std::string> ToStored(std::string_view systemText) const;
    // A stored name (or a message holding one) as this system's text: what
    // is shown and what files are named.
    [[nodiscard]] std::string ToSystem(std::string_view stored) const;
    // A stored name (or a message holding one) as shown on a terminal: this
    // system's text with control characters escaped (archive_text.hpp's Shown).
    [[nodiscard]] std::string ToShown(std::string_view stored) const;
    // A stored name as UTF-8, for JSON.
    [[nodiscard]] std::string ToUtf8(std::string_view stored) const;

    [[nodiscard]] int CodePage() const noexcept { return codePage_; }

private:
    int codePage_;
};

// Adds --codepage N to a command; unknown code pages are usage errors.
void AddCodePageOption(CLI::App& command, int& codePage);

// Points `archive` at the archive the user named (a volume of it, or a
// single-file setup). What cannot be one is refused before the component
// reads it, naming the file as the user gave it: a folder, a file that
// cannot be opened, one that is not an archive, a damaged single-file setup.
void OpenNamedArchive(TQarvCompress& archive, const std::string& path);

}  // namespace qarv::tool
