#pragma once
// Stored names are Windows ANSI strings. Where the system's text is that
// same ANSI text (the platform says so), they are used as they are;
// elsewhere they are converted from and to UTF-8 through one ANSI code page:
// the one the medium records, the user's choice, or 1252. The loader and
// the tool both name files through this, so they write the same names.
#include <optional>
#include <string>
#include <string_view>

#include "archive/cmp_TFileHeaders.hpp"
#include "util/code_pages.hpp"

namespace qarv {

class ArchiveNames {
public:
    explicit ArchiveNames(int codePage = kDefaultCodePage) : codePage_(codePage) {}

    // The code page a medium records, else `fallback`.
    [[nodiscard]] static ArchiveNames ForMedium(const TFileHeaders& headers, int fallback = kDefaultCodePage);

    // A name of this system as it is stored; nothing when the code page has
    // no byte for one of its characters.
    [[nodiscard]] std::optional<std::string> ToStored(std::string_view systemText) const;
    // A stored name (or a message holding one) as this system's text: what
    // is shown and what files are named.
    [[nodiscard]] std::string ToSystem(std::string_view stored) const;
    // A stored name as UTF-8, for JSON.
    [[nodiscard]] std::string ToUtf8(std::string_view stored) const;

    [[nodiscard]] int CodePage() const noexcept { return codePage_; }

private:
    int codePage_;
};

}  // namespace qarv
