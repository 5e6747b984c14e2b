#pragma once
// A member's stored path as a place below the folder it is extracted into,
// for media that keep their folders (MediumOptions::KeepFolders). Every
// stored path is hostile input: it decides where a file is written.
//
// The rule, the same on every system, so that a medium behaves alike
// wherever it runs: '\' (the stored separator) and '/' both separate parts;
// no part may be empty (a leading separator, which would make the path
// absolute, two in a row, or one at the end), "." or "..", hold ':' (a
// drive, or a Windows stream), a control character, or end in '.' or ' '
// (Windows drops them, so two stored paths could meet in one file, or a part
// turn into ".."); no part may be a Windows device name (CON, NUL, COM1, ...,
// with or without an extension).
//
// Limits: at most kMaxStoredPathParts parts (folders and the file) and
// kMaxStoredPathLength bytes in this system's form. A record holds 103 bytes
// of name, so a stored path stays well inside both; they bound what a host
// hands in as a target name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>


namespace qarv {

inline constexpr std::size_t kMaxStoredPathParts = 32;
inline constexpr std::size_t kMaxStoredPathLength = 1024;

enum class StoredPathFault : std::uint8_t {
    None,
    Empty,               // no name at all
    Absolute,            // begins with a separator
    EmptyPart,           // two separators in a row, or one at the end
    DotPart,             // a part is "." or ".."
    Drive,               // a part holds ':'
    ControlCharacter,    // a part holds a character of code 0 to 31
    TrailingDotOrSpace,  // a part ends in '.' or ' '
    DeviceName,          // a part is a Windows device name
    TooDeep,             // more than kMaxStoredPathParts parts
    TooLong,             // more than kMaxStoredPathLength bytes
};

// The first fault of `path` (a stored name in this system's form), in the
// order of the enumeration's parts as they are met from the left.
[[nodiscard]] StoredPathFault CheckStoredPath(std::string_view path) noexcept;
// Why a path with `fault` is refused, as a sentence fragment for a message.
[[nodiscard]] std::string_view StoredPathFaultText(StoredPathFault fault) noexcept;

// The path below the extraction folder that `path`, which CheckStoredPath
// passes, names: its parts joined by `delimiter`.
[[nodiscard]] std::string StoredPathBelowFolder(std::string_view path, char delimiter);

// The folders part of a path StoredPathBelowFolder gave (without the last
// `delimiter`); empty for a member that lies in the folder itself.
[[nodiscard]] std::string_view StoredPathFolders(std::string_view belowFolder, char delimiter) noexcept;

}  // namespace qarv
