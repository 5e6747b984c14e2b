#pragma once
// Stored names are Windows ANSI strings; inside the program every text is
// UTF-8. On Windows they are converted with the system's own ANSI code page,
// which names the same files the A calls name; elsewhere through one ANSI
// code page: the one the medium records, the user's choice, or 1252. The
// loader and the tool both name files through this, so they write the same
// names.
#include <optional>
#include <string>
#include <string_view>

#include "archive/format/cmp_TFileHeaders.hpp"
#include "util/code_pages.hpp"

namespace qarv {

class ArchiveNames {
public:
    explicit ArchiveNames(int codePage = kDefaultCodePage) : codePage_(codePage) {}

    // The code page a medium records, else `fallback`.
    [[nodiscard]] static ArchiveNames ForMedium(const TFileHeaders& headers, int fallback = kDefaultCodePage);

    // A name of this system (UTF-8) as it is stored; nothing when the code
    // page has no byte for one of its characters.
    [[nodiscard]] std::optional<std::string> ToStored(std::string_view systemText) const;
    // A stored name (or a message holding one) as UTF-8: what is shown, on a
    // terminal and in JSON. Never fails: what the code page does not define
    // shows as U+FFFD.
    [[nodiscard]] std::string ToSystem(std::string_view stored) const;
    // A stored name (or a message holding one) as shown on a terminal:
    // ToSystem with control characters escaped (util/strings.hpp's Shown).
    [[nodiscard]] std::string ToShown(std::string_view stored) const;
    // A message of the component as shown on a terminal. The component
    // forms its messages as this system's text (it converts the names it
    // quotes), so a well-formed UTF-8 message is shown as it is and a path
    // outside ASCII stays readable; one that is not (raw ANSI text from
    // elsewhere) is converted as a stored name rather than sent out broken.
    [[nodiscard]] std::string ToShownMessage(std::string_view message) const;
    // The name a member's file gets, where the caller chooses it; nothing
    // where the component names files with the system's own code page (which
    // refuses a name it does not define rather than guess a file name).
    [[nodiscard]] std::optional<std::string> ToFileName(std::string_view stored) const;

    [[nodiscard]] int CodePage() const noexcept { return codePage_; }

private:
    int codePage_;
};

}  // namespace qarv
