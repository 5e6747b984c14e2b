#include "archive/archive_format.hpp"

#include <limits>

#include "util/paths.hpp"
#include "util/strings.hpp"

namespace qarv {

std::string VolumeName(std::string_view volumeName, int number) {
    // Appended rather than "." + ...: GCC 12 warns falsely about that form (-Wrestrict).
    return ChangeFileExt(volumeName, std::string(".").append(std::to_string(number)));
}

std::optional<int> VolumeNumber(std::string_view fileName) {
    // Only the file name is searched, so a dot in a folder's name is not taken for the start of an
    // extension.
    const std::string name = ExtractFileName(fileName);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return std::nullopt;
    constexpr int kLargest = std::numeric_limits<int>::max();
    int number = 0;
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Saturates before the multiplication can overflow: after 214748364 a digit 7 still fits,
        // an 8 gives kLargest. Once there the number stays there, yet the loop goes on, since a
        // later character that is no digit must still reject the name.
        number = number > (kLargest - digit) / 10 ? kLargest : number * 10 + digit;
    }
    return number;
}

StoredNameFault CheckStoredName(std::string_view name) noexcept {
    if (IsBlank(name)) return StoredNameFault::Blank;
    if (name.find(kLookupNameEnd) != std::string_view::npos) return StoredNameFault::LookupEnd;
    if (name.size() > kMaxNameLength) return StoredNameFault::TooLong;
    return StoredNameFault::None;
}

}  // namespace qarv
