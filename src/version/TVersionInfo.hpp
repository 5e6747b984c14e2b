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

struct TVersionInfoProperty {
    std::string_view Name;
    std::string TVersionInfo::*Member;
};

// The fifteen properties by name, in their published order.
inline constexpr std::array<TVersionInfoProperty, 15> kVersionInfoProperties{{
    {"Comment", &TVersionInfo::Comment},
    {"CompanyName", &TVersionInfo::CompanyName},
    {"FileDescription", &TVersionInfo::FileDescription},
    {"FileVersion", &TVersionInfo::FileVersion},
    {"InternalName", &TVersionInfo::InternalName},
    {"LegalCopyright", &TVersionInfo::LegalCopyright},
    {"LegalTradeMarks", &TVersionInfo::LegalTradeMarks},
    {"OriginalFileName", &TVersionInfo::OriginalFileName},
    {"PrivateBuild", &TVersionInfo::PrivateBuild},
    {"ProductName", &TVersionInfo::ProductName},
    {"ProductVersion", &TVersionInfo::ProductVersion},
    {"SpecialBuild", &TVersionInfo::SpecialBuild},
    {"FileOS", &TVersionInfo::FileOS},
    {"FileType", &TVersionInfo::FileType},
    {"FileSubType", &TVersionInfo::FileSubType},
}};

}  // namespace qarv
