#pragma once
// The fifteen strings that describe a file's version information.
#include <array>
#include <string>
#include <string_view>

namespace qarv {

class TVersionInfo {
public:
    std::string Comment;
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;  // always the fixed file version
    std::string InternalName;
    std::string LegalCopyright;
    std::string LegalTradeMarks;
    std::string OriginalFileName;
    std::string PrivateBuild;
    std::string ProductName;
    std::string ProductVersion;  // the string table's entry, else the fixed product version
    std::string SpecialBuild;
    std::string FileOS;
    std::string FileType;
    std::string FileSubType;  // drivers and fonts only
};

// One of the fifteen properties: its name, the string-table entry it is
// read from (empty for those that come from the fixed information only),
// and its member.
struct VersionInfoProperty {
    std::string_view Name;
    std::string_view TableKey;
    std::string TVersionInfo::*Member;
};

// The fifteen properties in their published order: what every reader fills
// and every printer shows. FileVersion is always the fixed one, so the
// string table's entry of that name is not read.
inline constexpr std::array<VersionInfoProperty, 15> kVersionInfoProperties{{
    {"Comment", "Comments", &TVersionInfo::Comment},
    {"CompanyName", "CompanyName", &TVersionInfo::CompanyName},
    {"FileDescription", "FileDescription", &TVersionInfo::FileDescription},
    {"FileVersion", "", &TVersionInfo::FileVersion},
    {"InternalName", "InternalName", &TVersionInfo::InternalName},
    {"LegalCopyright", "LegalCopyright", &TVersionInfo::LegalCopyright},
    {"LegalTradeMarks", "LegalTradeMarks", &TVersionInfo::LegalTradeMarks},
    {"OriginalFileName", "OriginalFileName", &TVersionInfo::OriginalFileName},
    {"PrivateBuild", "PrivateBuild", &TVersionInfo::PrivateBuild},
    {"ProductName", "ProductName", &TVersionInfo::ProductName},
    {"ProductVersion", "ProductVersion", &TVersionInfo::ProductVersion},
    {"SpecialBuild", "SpecialBuild", &TVersionInfo::SpecialBuild},
    {"FileOS", "", &TVersionInfo::FileOS},
    {"FileType", "", &TVersionInfo::FileType},
    {"FileSubType", "", &TVersionInfo::FileSubType},
}};

}  // namespace qarv
