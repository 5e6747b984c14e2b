#pragma once
// Reading a file's version information into a TVersionInfo through a version
// library: TVersionResource runs it over the system's library; the tests and
// the fuzzer also run it over our own PE reader on Windows.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <string>

#include "platform/version_library.hpp"
#include "version/TVersionInfo.hpp"
#include "version/version_tables.hpp"

namespace qarv {

// The string-table entries behind the properties that come from a table.
struct StringTableKey {
    std::string_view Key;
    std::string TVersionInfo::*Member;
};

// The file-version entry is not among them: FileVersion is always the fixed one.
inline constexpr std::array<StringTableKey, 11> kStringTableKeys{{
    {"Comments", &TVersionInfo::Comment},
    {"CompanyName", &TVersionInfo::CompanyName},
    {"FileDescription", &TVersionInfo::FileDescription},
    {"InternalName", &TVersionInfo::InternalName},
    {"LegalCopyright", &TVersionInfo::LegalCopyright},
    {"LegalTradeMarks", &TVersionInfo::LegalTradeMarks},
    {"OriginalFileName", &TVersionInfo::OriginalFileName},
    {"PrivateBuild", &TVersionInfo::PrivateBuild},
    {"ProductName", &TVersionInfo::ProductName},
    {"ProductVersion", &TVersionInfo::ProductVersion},
    {"SpecialBuild", &TVersionInfo::SpecialBuild},
}};


// Empties the fifteen strings.
void ClearVersionInfo(TVersionInfo& info);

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
