#pragma once
// The fixtures built from the resource scripts in fixtures/, and what reading
// each gives: the versions and string tables its script states, and the
// texts of its fixed information's target system, type and subtype.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "version/version_info_reader.hpp"

namespace qarv::test {

using Strings = std::map<std::string, std::string>;  // property -> text (UTF-8); unlisted ones are empty

struct FixedTexts {
    const char* OS;
    const char* Type;
    const char* SubType;
};

struct FixtureFile {
    const char* Name;
    const char* Script;  // the resource script it is built from; null for none
    FixedTexts Texts;
};

// Every fixture that tests/version/CMakeLists.txt builds.
[[nodiscard]] const std::vector<FixtureFile>& FixtureFiles();
[[nodiscard]] const FixtureFile& FixtureFileNamed(std::string_view name);

// The fifteen strings of `file` read in `translation`: none without version
// information; else the fixed information, and the texts that the script's
// table for `translation` holds (names and keys matched without regard to
// letter case), ProductVersion's replacing the fixed one.
[[nodiscard]] Strings ExpectedStrings(const FixtureFile& file, const Translation& translation);

// The fifteen strings of `info` against `expected`; `encode` turns the
// expected UTF-8 into the library's encoding.
template <typename Encode>
void ExpectStrings(const TVersionInfo& info, const Strings& expected, Encode encode, const std::string& label) {
    for (const auto& property : kVersionInfoProperties) {
        const auto found = expected.find(std::string(property.Name));
        EXPECT_EQ(info.*property.Member, found == expected.end() ? "" : encode(found->second))
            << label << ": " << property.Name;
    }
}

inline std::string Identity(const std::string& s) { return s; }

}  // namespace qarv::test
