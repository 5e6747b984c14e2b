#include "util/strings.hpp"

namespace qarv {
namespace {

constexpr char FoldChar(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

constexpr bool IsTrimmed(char c) noexcept {
    // Without the cast, bytes above 127 would be negative where char is signed, and Trim would eat
    // parts of UTF-8 text.
    return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

std::string GetToken(std::string_view S, int N, char Separator) {
    if (N < 1) N = 1;
    std::size_t start = 0;
    // Steps over N - 1 separators. Adjacent separators enclose an empty piece: piece 2 of "a,,c"
    // is empty and piece 3 is "c".
    for (int piece = 1; piece < N; ++piece) {
        const std::size_t sep = S.find(Separator, start);
        if (sep == std::string_view::npos) return {};
        start = sep + 1;
    }
    const std::size_t end = S.find(Separator, start);
    return std::string(S.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

bool SameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    return true;
}

std::string FoldName(std::string_view s) {
    std::string folded(s);
    for (char& c : folded) c = FoldChar(c);
    return folded;
}

std::uint64_t FoldedNameHash(std::string_view s) noexcept {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : s) {
        hash ^= static_cast<unsigned char>(FoldChar(c));
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

// The result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) noexcept {
    while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
    return s;
}

std::string Shown(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        // Code 27 becomes \x1B; bytes from 128 up pass unchanged, so UTF-8 names stay readable.
        if (code < 32 || code == 127) {
            shown += "\\x";
            shown += kHex[code >> 4];
            shown += kHex[code & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace qarv
