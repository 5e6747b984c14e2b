#include "archive/format/archive_format.hpp"

#include <limits>

#include "util/paths.hpp"
#include "util/strings.hpp"

namespace qarv {

std::string VolumeName(std::string_view volumeName, int number) {
    // Appended rather than "." + ...: GCC 12 warns falsely about that form (-Wrestrict).
    return ChangeFileExt(volumeName, std::string(".").append(std::to_string(number)));
}

std::optional<int> VolumeNumber(std::string_view fileName) {
    const std::string name = ExtractFileName(fileName);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return std::nullopt;
    constexpr int kLargest = std::numeric_limits<int>::max();
    int number = 0;
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        number = number > (kLargest - digit) / 10 ? kLargest : number * 10 + digit;
    }
    return number;
}

namespace {

// Names Windows gives to devices in every folder; an extension does not
// make them files ("nul.txt" is the device too).
bool IsDeviceName(std::string_view part) noexcept {
    std::string_view base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"})
        if (SameName(base, device)) return true;
    return base.size() == 4 && (SameName(base.substr(0, 3), "COM") || SameName(base.substr(0, 3), "LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

StoredNameFault CheckNamePart(std::string_view part, NameSystems systems) noexcept {
    if (part.find(kStoredNameSeparator) != std::string_view::npos) return StoredNameFault::Separator;
    switch (systems) {
        case NameSystems::FormatOnly: return StoredNameFault::None;
        case NameSystems::Linux:
            return part.find('/') != std::string_view::npos ? StoredNameFault::ForbiddenCharacter : StoredNameFault::None;
        case NameSystems::Windows: break;
    }
    if (part.find_first_of(kWindowsForbiddenCharacters) != std::string_view::npos)
        return StoredNameFault::ForbiddenCharacter;
    for (const char c : part)
        if (c > 0 && c < 32) return StoredNameFault::ControlCharacter;
    if (IsDeviceName(part)) return StoredNameFault::DeviceName;
    if (!part.empty() && (part.back() == '.' || part.back() == ' ')) return StoredNameFault::TrailingDotOrSpace;
    return StoredNameFault::None;
}

StoredNameFault CheckStoredName(std::string_view name, NameSystems systems) noexcept {
    if (IsBlank(name)) return StoredNameFault::Blank;
    if (name.find(kLookupNameEnd) != std::string_view::npos) return StoredNameFault::LookupEnd;
    if (name.size() > kMaxNameLength) return StoredNameFault::TooLong;
    if (systems == NameSystems::FormatOnly) return StoredNameFault::None;
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find(kStoredNameSeparator, start);
        const StoredNameFault fault = CheckNamePart(name.substr(start, end - start), systems);
        if (fault != StoredNameFault::None) return fault;
        if (end == std::string_view::npos) return StoredNameFault::None;
        start = end + 1;
    }
}

}  // namespace qarv
