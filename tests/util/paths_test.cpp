/*
 * Checks how paths are split, joined and given new extensions, and how the name of an archive
 * member is cut down to a bare file name. The path tests mostly pass their input and expected text
 * through test::NativePath. The member tests use raw strings, because both slashes and the colon
 * separate there on every platform.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/files.hpp"
#include "util/paths.hpp"

namespace qarv {
namespace {


TEST(BackSlash, AddsAndRemovesAtMostOneDelimiter) {
    // Empty stays empty: a lone delimiter would turn "no folder" into the root.
    EXPECT_EQ(AddBackSlash(""), "");
    EXPECT_EQ(AddBackSlash(test::NativePath("C:\\tmp")), test::NativePath("C:\\tmp\\"));
    EXPECT_EQ(AddBackSlash(test::NativePath("C:\\tmp\\")), test::NativePath("C:\\tmp\\"));
    EXPECT_EQ(RemoveBackSlash(""), "");
    EXPECT_EQ(RemoveBackSlash(test::NativePath("D:\\")), "D:");
    // Only one delimiter goes per call, so a doubled one leaves a single one behind.
    EXPECT_EQ(RemoveBackSlash(test::NativePath("x\\\\")), test::NativePath("x\\"));
    EXPECT_EQ(RemoveBackSlash(test::NativePath("D:\\DISK1")), test::NativePath("D:\\DISK1"));
}

TEST(PathParts, DirectoryAndFileName) {
    // The folder part keeps its final delimiter, so folder plus file name gives the input back.
    EXPECT_EQ(ExtractFilePath(test::NativePath("\\a\\b\\setup.1")), test::NativePath("\\a\\b\\"));
    EXPECT_EQ(ExtractFileName(test::NativePath("\\a\\b\\setup.1")), "setup.1");
    EXPECT_EQ(ExtractFilePath("setup.1"), "");
    EXPECT_EQ(ExtractFileName("setup.1"), "setup.1");
    EXPECT_EQ(ExtractFileName(test::NativePath("\\a\\")), "");
#ifdef _WIN32
    EXPECT_EQ(ExtractFilePath("D:setup.1"), "D:");
    EXPECT_EQ(ExtractFileName("D:setup.1"), "setup.1");
    EXPECT_EQ(ExtractFilePath("media/v1.0/setup.1"), "media/v1.0/");
    EXPECT_EQ(ExtractFileName("media/v1.0/setup.1"), "setup.1");
    EXPECT_EQ(ChangeFileExt("v1.0/setup", ".1"), "v1.0/setup.1");
#endif
}

TEST(ChangeFileExt, ReplacesOnlyTheLastComponentsExtension) {
    EXPECT_EQ(ChangeFileExt(test::NativePath("D:\\setup.exe"), ".1"), test::NativePath("D:\\setup.1"));
    EXPECT_EQ(ChangeFileExt(test::NativePath("D:\\setup.1"), ".12"), test::NativePath("D:\\setup.12"));
    EXPECT_EQ(ChangeFileExt(test::NativePath("D:\\setup"), ".1"), test::NativePath("D:\\setup.1"));
    // The dot in v1.0 belongs to a folder, so the search for an extension must stop at the last
    // delimiter.
    EXPECT_EQ(ChangeFileExt(test::NativePath("D:\\v1.0\\setup"), ".1"), test::NativePath("D:\\v1.0\\setup.1"));
    EXPECT_EQ(ChangeFileExt(test::NativePath("a.tar.gz"), ".1"), test::NativePath("a.tar.1"));
    EXPECT_EQ(ChangeFileExt("", ".1"), ".1");
    // A name that starts with its only dot is all extension, so it is replaced and does not become
    // ".1.1".
    EXPECT_EQ(ChangeFileExt(".1", ".1"), ".1");
}

// Reducing a name is not enough to accept it: ".." comes through unchanged and "dir\" becomes
// empty. IsSafeMemberFileName refuses both results.
TEST(MemberFileName, ReducesOnEverySeparatorOnEveryPlatform) {
    const std::pair<const char*, const char*> cases[] = {
        {"SUB\\INSTALL.EXE", "INSTALL.EXE"}, {"a/b/c.txt", "c.txt"}, {"C:evil.dll", "evil.dll"},
        {"..\\..\\x", "x"}, {"plain", "plain"}, {"dir\\", ""}, {"..", ".."},
    };
    for (const auto& [member, expected] : cases) EXPECT_EQ(MemberFileName(member), expected) << member;
}

TEST(MemberFileName, RefusesNamesThatLeaveTheFolder) {
    EXPECT_TRUE(IsSafeMemberFileName("setup.exe"));
    EXPECT_TRUE(IsSafeMemberFileName("...")); // an odd name, but just a name
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:x"}) EXPECT_FALSE(IsSafeMemberFileName(bad)) << bad;
    // The explicit length keeps the embedded NUL in the view. Built from the pointer alone it
    // would end at "a".
    EXPECT_FALSE(IsSafeMemberFileName(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace qarv
