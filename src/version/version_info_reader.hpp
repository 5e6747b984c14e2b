#pragma once
// Reading a file's version information into a TVersionInfo through a version
// library: TVersionResource and FileVersionBlock run it over the default
// library; the tests and the fuzzer also run it over our own PE reader on
// Windows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/version_library.hpp"
#include "version/TVersionInfo.hpp"
#include "version/version_tables.hpp"

namespace qarv {

// What a string table is kept for: a language identifier and a code page.
struct Translation {
    std::uint16_t Language = 0;
    std::uint16_t CodePage = 0;

    // "040904B0": how the string table is named in the file.
    [[nodiscard]] std::string Key() const;
    friend bool operator==(const Translation&, const Translation&) = default;
};

// A value a library handed out: the bytes from it to the block's end, and the
// length the library gave (bytes, or for a text those of its copy).
struct VersionValue {
    std::span<const std::uint8_t> Rest;
    std::uint32_t Length;
};

// Asks `library` for `subBlock` in `block`; nothing when the query fails or
// the value lies outside the block, so that no read ever leaves it.
[[nodiscard]] std::optional<VersionValue> QueryVersionValue(const platform::VersionLibrary& library,
                                                            std::span<std::uint8_t> block, const std::string& subBlock);

// Empties the fifteen strings.
void ClearVersionInfo(TVersionInfo& info);

// The block that `library` fills with `fileName`'s version information;
// empty when the file is missing or has none.
[[nodiscard]] std::vector<std::uint8_t> ReadVersionBlock(const platform::VersionLibrary& library,
                                                         const std::string& fileName);

// Fills the properties of the fixed information (FileVersion, ProductVersion,
// FileOS, FileType, FileSubType) from a block that `library` filled; false,
// filling nothing, unless the block holds the whole fixed information with
// its signature.
[[nodiscard]] bool FillFixedInfo(const platform::VersionLibrary& library, std::span<std::uint8_t> block,
                                 TVersionInfo& info);

// Fills the properties that `translation`'s string table holds; those it
// lacks are left as they are.
void FillStringTable(const platform::VersionLibrary& library, std::span<std::uint8_t> block,
                     const Translation& translation, TVersionInfo& info);

// Empties `info`, then fills it from `fileName`'s version information: the
// fixed information, and the string table of `language` and `characterSet`.
// A missing file or one without readable version information leaves it empty.
void ReadVersionInfo(const platform::VersionLibrary& library, const std::string& fileName, TLanguage language,
                     TCharacterSet characterSet, TVersionInfo& info);

// Fills `info` from a block that `library` filled. Nothing is filled unless
// the block holds the fixed information; string-table entries it lacks are
// left as they are. A language or character set outside its enumeration
// raises Exception with an empty message once the fixed information is in.
void FillVersionInfo(const platform::VersionLibrary& library, std::span<std::uint8_t> block, TLanguage language,
                     TCharacterSet characterSet, TVersionInfo& info);

}  // namespace qarv
