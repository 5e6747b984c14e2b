#pragma once
// The facts of the archive format that the reader, the writer, the locator of
// archives inside programs and the tool share: where the directory starts,
// what the format's fields can hold, how the volumes of an archive are named
// and which member names can be stored. The layout of one directory record
// is TFileHeaderRec's; every integer is little-endian (util/little_endian.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/format/TFileHeaderRec.hpp"
#include "util/little_endian.hpp"

namespace qarv {

// Volume 1 begins with the signed 32-bit record count and a reserved byte;
// the first directory record follows them.
inline constexpr std::int64_t kDirectoryStart = 5;

// What the format can hold.
inline constexpr std::int64_t kMaxArchiveVolumeSize = 0x7FFF'FFFF;  // offsets are signed 32-bit
inline constexpr std::int64_t kMaxMemberSize = 0x7FFF'FFFF;         // sizes are signed 32-bit
inline constexpr int kMaxArchiveVolumes = 255;                      // volume numbers are bytes
inline constexpr std::size_t kMaxNameLength = TFileHeaderRec::kFileNameRoom;
inline constexpr std::size_t kMaxVersionLength = TFileHeaderRec::kFileVersionRoom;

// The room volume 1 needs for a directory of `memberCount` records.
[[nodiscard]] constexpr std::int64_t DirectorySize(std::int64_t memberCount) noexcept {
    return kDirectoryStart + memberCount * static_cast<std::int64_t>(TFileHeaderRec::kSize);
}

// Volumes are one name with the volume's number as its extension: setup.1,
// setup.2, ... The name of volume `number` of the archive that
// `volumeName` (any of its volumes, or the name without an extension) belongs to.
[[nodiscard]] std::string VolumeName(std::string_view volumeName, int number);
// The volume number a file name states: the digits of its extension (a
// number too large for an int reads as the largest); none when the name has
// no extension or one that is not all digits.
[[nodiscard]] std::optional<int> VolumeNumber(std::string_view fileName);

// A reader looks a member up by the part of the name asked for before this
// character, so a stored name that holds it could never be found.
inline constexpr char kLookupNameEnd = ';';

// Between the folders of a stored name, on every system.
inline constexpr char kStoredNameSeparator = '\\';

// Why a stored name cannot go into an archive, or could not be created as a
// file where it goes; None when it can.
enum class StoredNameFault : std::uint8_t {
    None,
    Blank,             // nothing but characters of code 0 to 32
    LookupEnd,         // holds kLookupNameEnd
    TooLong,           // more than kMaxNameLength bytes
    Separator,         // a part holds kStoredNameSeparator (a file name of a system that allows it)
    ForbiddenCharacter,  // Windows: a part holds one of kWindowsForbiddenCharacters; Linux: '/'
    ControlCharacter,  // Windows: a part holds a character of code 1 to 31
    DeviceName,        // Windows: a part is CON, PRN, AUX, NUL, COM1-9 or LPT1-9, with or without an extension
    TrailingDotOrSpace,  // Windows: a part ends in '.' or ' ', which the system drops
};

// Where the members' files will be created, beyond what the format holds.
enum class NameSystems : std::uint8_t {
    FormatOnly,  // only what the format itself needs (the writer's own rule)
    Linux,       // a single-file setup for Linux
    Windows,     // every archive that may reach Windows: the default of `create`
};
inline constexpr std::string_view kWindowsForbiddenCharacters = "<>:\"/\\|?*";

// The faults are looked for in this order; the first one found is returned:
// the format's (Blank, LookupEnd, TooLong), then each part's for `systems`.
[[nodiscard]] StoredNameFault CheckStoredName(std::string_view name,
                                              NameSystems systems = NameSystems::FormatOnly) noexcept;
// One part of a name (a file or folder name, before it is joined with
// kStoredNameSeparator) for `systems`: Separator when it holds one.
[[nodiscard]] StoredNameFault CheckNamePart(std::string_view part, NameSystems systems) noexcept;

}  // namespace qarv
