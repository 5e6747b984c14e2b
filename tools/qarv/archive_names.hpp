#pragma once
// Stored names are Windows ANSI strings; inside the tool every text is UTF-8.
// On Windows they are converted with the system's own ANSI code page;
// elsewhere through one chosen code page, so that a medium made on Linux
// shows the same names on Windows.
#include <optional>
#include <string>
#include <string_view>

#include "util/code_pages.hpp"

namespace CLI {
class App;
}

namespace qarv::tool {

class ArchiveNames {
public:
    explicit ArchiveNames(int codePage = kDefaultCodePage) : codePage_(codePage) {}

    // A name of this system (UTF-8) as it is stored; nothing when the code
    // page has no byte for one of its characters.
    [[nodiscard]] std::optional<std::string> ToStored(std::string_view systemText) const;
    // A stored name (or a message holding one) as UTF-8: what is shown, on a
    // terminal and in JSON. Never fails: what the code page does not define
    // shows as U+FFFD.
    [[nodiscard]] std::string ToSystem(std::string_view stored) const;
    // The name a member's file gets, where this tool chooses it; nothing
    // where the component names files with the system's own code page (which
    // refuses a name it does not define rather than guess a file name).
    [[nodiscard]] std::optional<std::string> ToFileName(std::string_view stored) const;

    [[nodiscard]] int CodePage() const noexcept { return codePage_; }

private:
    int codePage_;
};

// Adds --codepage N to a command; unknown code pages are usage errors.
void AddCodePageOption(CLI::App& command, int& codePage);

// Refuses what cannot be an archive before the component reads it, in words
// a user recognises.
void CheckArchivePath(const std::string& path);

}  // namespace qarv::tool
