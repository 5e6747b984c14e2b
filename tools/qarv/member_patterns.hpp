#pragma once
// Which members the names on a command line pick: '/' stands for '\', '*'
// matches any run of characters (separators included, as with unzip) and '?'
// any one; letters a-z match either case, as the archive's own lookup does.
// A name also picks the members under it as a folder ("docs", "docs/").
#include <string>
#include <string_view>
#include <vector>

#include "opened_archive.hpp"

namespace qarv::tool {

[[nodiscard]] bool MatchesPattern(std::string_view pattern, std::string_view storedName);

struct MemberSelection {
    std::vector<std::string> StoredNames;  // in archive order, each once
    std::vector<std::string> Unmatched;    // patterns that picked nothing, as given
};

// Every member when `patterns` is empty.
[[nodiscard]] MemberSelection SelectMembers(const std::vector<std::string>& storedNames,
                                            const std::vector<std::string>& patterns, const ArchiveNames& names);

}  // namespace qarv::tool
