#include "util/paths.hpp"

namespace qarv {
namespace {

// Plain loops: find_first_of and find_last_of ask memchr about the set once
// for every character of the text, which for the few characters of a path,
// several times per member of an extraction, costs more than looking.
bool IsOneOf(char c, std::string_view chars) noexcept {
    for (const char each : chars)
        if (c == each) return true;
    return false;
}

std::size_t LastOf(std::string_view s, std::string_view chars) noexcept {
    for (std::size_t i = s.size(); i-- > 0;)
        if (IsOneOf(s[i], chars)) return i;
    return std::string_view::npos;
}

bool HasAnyOf(std::string_view s, std::string_view chars) noexcept {
    for (const char c : s)
        if (IsOneOf(c, chars)) return true;
    return false;
}

}  // namespace

std::string AddBackSlash(std::string_view S) {
    std::string result(S);
    // An empty path stays empty, because a lone delimiter would turn the current folder into the
    // root.
    if (!result.empty() && result.back() != PathDelim) result.push_back(PathDelim);
    return result;
}

std::string RemoveBackSlash(std::string_view S) {
    if (!S.empty() && S.back() == PathDelim) S.remove_suffix(1);
    return std::string(S);
}

std::string ExtractFilePath(std::string_view path) {
    const std::size_t pos = LastOf(path, kPathSeparators);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string ExtractFileName(std::string_view path) {
    const std::size_t pos = LastOf(path, kPathSeparators);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string ChangeFileExt(std::string_view path, std::string_view Ext) {
    std::string chars(kPathSeparators);
    chars.push_back('.');
    // Searching for dot and separators together finds whichever comes last, so a dot in a folder
    // name is left alone: "a.b/c" with ".x" becomes "a.b/c.x".
    const std::size_t pos = LastOf(path, chars);
    if (pos != std::string_view::npos && path[pos] == '.') path = path.substr(0, pos);
    std::string result(path);
    result.append(Ext);
    return result;
}

std::string MemberFileName(std::string_view memberName) {
    const std::size_t pos = LastOf(memberName, "\\/:");
    return std::string(pos == std::string_view::npos ? memberName : memberName.substr(pos + 1));
}

bool IsSafeMemberFileName(std::string_view fileName) noexcept {
    return !fileName.empty() && fileName != "." && fileName != ".." &&
           !HasAnyOf(fileName, "\\/:") &&
           fileName.find('\0') == std::string_view::npos;
}

}  // namespace qarv
