// The format's shared rules: how volumes are named and numbered, and which
// member names can be stored.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "archive/format/archive_format.hpp"
#include "support/files.hpp"
#include "util/paths.hpp"

namespace qarv {
namespace {


// The number replaces only what follows the last dot, so "a.tar.gz" keeps its ".tar"; a name
// without an extension gets the number appended. The name passed in may be that of any volume, or
// of a program such as setup.exe.
TEST(ArchiveFormat, VolumeNamesComeFromAnyVolumesName) {
    const struct {
        std::string From;
        int Number;
        std::string Expected;
    } cases[] = {
        {"setup.1", 2, "setup.2"},
        {"setup.3", 1, "setup.1"},
        {"setup.exe", 1, "setup.1"},
        {"setup", 1, "setup.1"},
        {"setup.1", 255, "setup.255"},
        {"a.tar.gz", 2, "a.tar.2"},
        {test::NativePath("media\\setup"), 12, test::NativePath("media\\setup.12")},
        {test::NativePath("v1.0\\setup"), 2, test::NativePath("v1.0\\setup.2")},  // a dot in a folder is no extension
    };
    for (const auto& row : cases) EXPECT_EQ(VolumeName(row.From, row.Number), row.Expected) << row.From;
}

// The whole extension must be digits: "1a" gives nothing, while leading zeros are accepted. Zero
// is returned as it is, and a number too large for int becomes the largest int instead of
// overflowing, so a result can lie outside 1 to kMaxArchiveVolumes.
TEST(ArchiveFormat, VolumeNumbersAreTheDigitsOfTheExtension) {
    const struct {
        std::string Name;
        std::optional<int> Expected;
    } cases[] = {
        {"setup.1", 1},
        {"setup.255", 255},
        {"setup.007", 7},
        {"setup.0", 0},
        {test::NativePath("media\\setup.2"), 2},
        {".2", 2},
        {"setup.99999999999999", std::numeric_limits<int>::max()},
        {"setup.exe", std::nullopt},
        {"setup.1a", std::nullopt},
        {"setup.", std::nullopt},
        {"setup", std::nullopt},
        {test::NativePath("v1.2\\setup"), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : cases) EXPECT_EQ(VolumeNumber(row.Name), row.Expected) << row.Name;
    // Checks that the two functions are inverse to each other for each volume number an archive
    // may use.
    for (int number = 1; number <= kMaxArchiveVolumes; ++number)
        EXPECT_EQ(VolumeNumber(VolumeName("setup.1", number)), number);
}

// Covers both sides of the length limit: kMaxNameLength characters pass, one more is TooLong. The
// last row breaks two rules at once, being one character too long and ending in a semicolon, and
// fixes that the semicolon is reported before the length.
TEST(ArchiveFormat, StoredNameRules) {
    const struct {
        std::string Name;
        StoredNameFault Expected;
    } cases[] = {
        {"install.exe", StoredNameFault::None},
        {"docs\\manual.txt", StoredNameFault::None},
        {std::string(kMaxNameLength, 'x'), StoredNameFault::None},
        {"", StoredNameFault::Blank},
        {" \t\r\n", StoredNameFault::Blank},
        {"setup.exe;1", StoredNameFault::LookupEnd},
        {";", StoredNameFault::LookupEnd},
        {std::string(kMaxNameLength + 1, 'x'), StoredNameFault::TooLong},
        // The first fault found is the one named.
        {std::string(kMaxNameLength, 'x') + ";", StoredNameFault::LookupEnd},
    };
    // The quotes make empty and whitespace-only names visible in a failure message.
    for (const auto& row : cases)
        EXPECT_EQ(CheckStoredName(row.Name), row.Expected) << '"' << row.Name << '"';
}

}  // namespace
}  // namespace qarv
