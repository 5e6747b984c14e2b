#include <gtest/gtest.h>

#include <string>

#include "util/paths.hpp"

namespace qarv {
namespace {

// Writes test paths with '\' and turns them into this platform's form.
std::string P(std::string s) {
    for (char& c : s)
        if (c == '\\') c = PathDelim;
    return s;
}

TEST(BackSlash, AddsAndRemovesAtMostOneDelimiter) {
    EXPECT_EQ(AddBackSlash(""), "");
    EXPECT_EQ(AddBackSlash(P("C:\\tmp")), P("C:\\tmp\\"));
    EXPECT_EQ(AddBackSlash(P("C:\\tmp\\")), P("C:\\tmp\\"));
    EXPECT_EQ(RemoveBackSlash(""), "");
    EXPECT_EQ(RemoveBackSlash(P("D:\\")), "D:");
    EXPECT_EQ(RemoveBackSlash(P("x\\\\")), P("x\\"));
    EXPECT_EQ(RemoveBackSlash(P("D:\\DISK1")), P("D:\\DISK1"));
}

TEST(PathParts, DirectoryAndFileName) {
    EXPECT_EQ(ExtractFilePath(P("\\a\\b\\setup.1")), P("\\a\\b\\"));
    EXPECT_EQ(ExtractFileName(P("\\a\\b\\setup.1")), "setup.1");
    EXPECT_EQ(ExtractFilePath("setup.1"), "");
    EXPECT_EQ(ExtractFileName("setup.1"), "setup.1");
    EXPECT_EQ(ExtractFileName(P("\\a\\")), "");
#ifdef _WIN32
    EXPECT_EQ(ExtractFilePath("D:setup.1"), "D:");
    EXPECT_EQ(ExtractFileName("D:setup.1"), "setup.1");
#endif
}

TEST(ChangeFileExt, ReplacesOnlyTheLastComponentsExtension) {
    EXPECT_EQ(ChangeFileExt(P("D:\\setup.exe"), ".1"), P("D:\\setup.1"));
    EXPECT_EQ(ChangeFileExt(P("D:\\setup.1"), ".12"), P("D:\\setup.12"));
    EXPECT_EQ(ChangeFileExt(P("D:\\setup"), ".1"), P("D:\\setup.1"));
    EXPECT_EQ(ChangeFileExt(P("D:\\v1.0\\setup"), ".1"), P("D:\\v1.0\\setup.1"));
    EXPECT_EQ(ChangeFileExt(P("a.tar.gz"), ".1"), P("a.tar.1"));
    EXPECT_EQ(ChangeFileExt("", ".1"), ".1");
    EXPECT_EQ(ChangeFileExt(".1", ".1"), ".1");
}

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
    EXPECT_FALSE(IsSafeMemberFileName(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace qarv
