#include "archive/format/stored_path.hpp"

#include "archive/format/archive_format.hpp"

namespace qarv {
namespace {

constexpr std::string_view kSeparators = "\\/";

StoredPathFault CheckPart(std::string_view part) noexcept {
    if (part.empty()) return StoredPathFault::EmptyPart;
    if (part == "." || part == "..") return StoredPathFault::DotPart;
    for (const char c : part) {
        if (c == ':') return StoredPathFault::Drive;
        if (static_cast<unsigned char>(c) < 32) return StoredPathFault::ControlCharacter;
    }
    if (part.back() == '.' || part.back() == ' ') return StoredPathFault::TrailingDotOrSpace;
    // The Windows rule of the writer, which holds the list of device names.
    if (CheckNamePart(part, NameSystems::Windows) == StoredNameFault::DeviceName) return StoredPathFault::DeviceName;
    return StoredPathFault::None;
}

}  // namespace

StoredPathFault CheckStoredPath(std::string_view path) noexcept {
    if (path.empty()) return StoredPathFault::Empty;
    if (path.size() > kMaxStoredPathLength) return StoredPathFault::TooLong;
    if (kSeparators.find(path.front()) != std::string_view::npos) return StoredPathFault::Absolute;
    std::size_t parts = 0;
    for (std::size_t start = 0;;) {
        if (++parts > kMaxStoredPathParts) return StoredPathFault::TooDeep;
        const std::size_t end = path.find_first_of(kSeparators, start);
        const StoredPathFault fault = CheckPart(path.substr(start, end == std::string_view::npos ? end : end - start));
        if (fault != StoredPathFault::None) return fault;
        if (end == std::string_view::npos) return StoredPathFault::None;
        start = end + 1;
    }
}

std::string_view StoredPathFaultText(StoredPathFault fault) noexcept {
    switch (fault) {
        case StoredPathFault::None: return {};
        case StoredPathFault::Empty: return "the stored path is empty";
        case StoredPathFault::Absolute: return "the stored path is absolute";
        case StoredPathFault::EmptyPart: return "the stored path has an empty part";
        case StoredPathFault::DotPart: return "the stored path has a part \".\" or \"..\"";
        case StoredPathFault::Drive: return "the stored path names a drive or a stream (':')";
        case StoredPathFault::ControlCharacter: return "the stored path holds a control character";
        case StoredPathFault::TrailingDotOrSpace: return "a part of the stored path ends in a dot or a space";
        case StoredPathFault::DeviceName: return "a part of the stored path is a device name";
        case StoredPathFault::TooDeep: return "the stored path has more than 32 parts";
        case StoredPathFault::TooLong: return "the stored path is longer than 1024 bytes";
    }
    return {};
}

std::string StoredPathBelowFolder(std::string_view path, char delimiter) {
    std::string below(path);
    for (char& c : below)
        if (kSeparators.find(c) != std::string_view::npos) c = delimiter;
    return below;
}

std::string_view StoredPathFolders(std::string_view belowFolder, char delimiter) noexcept {
    const std::size_t last = belowFolder.rfind(delimiter);
    return last == std::string_view::npos ? std::string_view() : belowFolder.substr(0, last);
}

}  // namespace qarv
