#include "member_patterns.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "util/strings.hpp"

namespace qarv::tool {
namespace {

char Fold(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // Iterative glob with one backtrack point: linear in practice, never exponential.
    std::size_t p = 0, n = 0;
    std::optional<std::size_t> starAt;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starAt) {
            p = *starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

MemberSelection SelectMembers(const std::vector<std::string>& storedNames, const std::vector<std::string>& patterns,
                              const ArchiveNames& names) {
    // A pattern names members, or a folder whose members it picks (docs,
    // docs/ or docs\ picks docs\...), as tar and 7z users expect; with a
    // separator at its end it names only a folder.
    std::vector<std::string> stored;
    std::vector<std::string> folders;
    std::vector<bool> used(patterns.size(), false);
    for (const std::string& pattern : patterns) {
        std::string converted = names.ToStored(pattern).value_or(std::string());
        std::replace(converted.begin(), converted.end(), '/', '\\');
        std::string folder = converted;
        const bool folderOnly = !folder.empty() && folder.back() == '\\';
        while (!folder.empty() && folder.back() == '\\') folder.pop_back();
        folders.push_back(folder.empty() ? std::string() : folder + "\\*");
        stored.push_back(folderOnly ? std::string() : std::move(converted));
    }

    MemberSelection selection;
    // A later member of the very same name is never the one extracted; one
    // that differs in letter case alone is (see TQarvCompress::ExactNames).
    // The names taken are views of storedNames: a list of every member of
    // a large archive is not copied once more to find them.
    std::unordered_set<std::string_view> taken;
    taken.reserve(patterns.empty() ? storedNames.size() : 0);
    selection.StoredNames.reserve(patterns.empty() ? storedNames.size() : 0);
    for (const std::string& name : storedNames) {
        bool wanted = patterns.empty();
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            if ((!stored[i].empty() && MatchesPattern(stored[i], name)) ||
                (!folders[i].empty() && MatchesPattern(folders[i], name))) {
                wanted = true;
                used[i] = true;
            }
        }
        if (wanted && taken.insert(name).second) selection.StoredNames.push_back(name);
    }
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (!used[i]) selection.Unmatched.push_back(patterns[i]);
    return selection;
}

}  // namespace qarv::tool
