// The rule for stored paths that keep their folders: what is refused, in
// which words, the limits, and the form a path takes below the folder.
#include "archive/format/stored_path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qarv {
namespace {

TEST(StoredPath, RefusesEveryHostileFormAndPassesPlainPaths) {
    const struct {
        std::string path;
        StoredPathFault fault;
    } cases[] = {
        {"setup.exe", StoredPathFault::None},
        {"x86\\foo.dll", StoredPathFault::None},
        {"a/b\\c", StoredPathFault::None},
        {"...x", StoredPathFault::None},
        {"console\\com0.txt", StoredPathFault::None},
        {"", StoredPathFault::Empty},
        {"\\a", StoredPathFault::Absolute},
        {"/a", StoredPathFault::Absolute},
        {"a\\\\b", StoredPathFault::EmptyPart},
        {"a/", StoredPathFault::EmptyPart},
        {".\\a", StoredPathFault::DotPart},
        {"a\\..", StoredPathFault::DotPart},
        {"C:\\a", StoredPathFault::Drive},
        {"a\\file.txt:stream", StoredPathFault::Drive},
        {std::string("a\\b\0c", 5), StoredPathFault::ControlCharacter},
        {"a\\b\nc", StoredPathFault::ControlCharacter},
        {"a.\\b", StoredPathFault::TrailingDotOrSpace},
        {"a\\b ", StoredPathFault::TrailingDotOrSpace},
        {"...", StoredPathFault::TrailingDotOrSpace},
        {"NUL", StoredPathFault::DeviceName},
        {"a\\lpt1.txt", StoredPathFault::DeviceName},
        {"Con .txt\\b", StoredPathFault::DeviceName},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckStoredPath(c.path), c.fault) << c.path;
}

TEST(StoredPath, LimitsDepthAndLength) {
    std::string deepest = "a";
    for (std::size_t i = 1; i < kMaxStoredPathParts; ++i) deepest += "\\a";
    EXPECT_EQ(CheckStoredPath(deepest), StoredPathFault::None);
    EXPECT_EQ(CheckStoredPath(deepest + "\\a"), StoredPathFault::TooDeep);
    EXPECT_EQ(CheckStoredPath(std::string(kMaxStoredPathLength, 'a')), StoredPathFault::None);
    EXPECT_EQ(CheckStoredPath(std::string(kMaxStoredPathLength + 1, 'a')), StoredPathFault::TooLong);
}

TEST(StoredPath, BelowTheFolderWithTheSystemsDelimiter) {
    const std::string below = StoredPathBelowFolder("a\\b/c.txt", '/');
    EXPECT_EQ(below, "a/b/c.txt");
    EXPECT_EQ(StoredPathBelowFolder("a\\b/c.txt", '\\'), "a\\b\\c.txt");
    EXPECT_EQ(StoredPathFolders(below, '/'), "a/b");
    EXPECT_EQ(StoredPathFolders("c.txt", '/'), "");
    EXPECT_EQ(StoredPathFaultText(CheckStoredPath("..\\x")), "the stored path has a part \".\" or \"..\"");
}

}  // namespace
}  // namespace qarv
