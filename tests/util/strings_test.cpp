#include <gtest/gtest.h>

#include "util/Exception.hpp"
#include "util/strings.hpp"

namespace qarv {
namespace {

struct TokenCase {
    const char* s;
    // Counted from 1; a number past the last piece gives an empty text, just as an empty piece
    // between two separators does.
    int n;
    char sep;
    const char* expected;
};

TEST(GetToken, PiecesBetweenSeparators) {
    const TokenCase cases[] = {
        {"a;b;c", 1, ';', "a"},      {"a;b;c", 2, ';', "b"},      {"a;b;c", 3, ';', "c"},
        {"a;b;c", 4, ';', ""},       {"a;;c", 2, ';', ""},        {"a;;c", 3, ';', "c"},
        {"abc", 1, ';', "abc"},      {"abc", 0, ';', "abc"},      {"abc", -5, ';', "abc"},
        {"abc", 2, ';', ""},         {"", 1, ';', ""},            {";x", 1, ';', ""},
        {"x;", 2, ';', ""},          {"1.2.3", 2, '.', "2"},      {"setup.exe;1", 1, ';', "setup.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetToken(c.s, c.n, c.sep), c.expected) << '"' << c.s << "\" piece " << c.n;
}

TEST(SameName, FoldsOnlyAsciiLettersAndNeedsEqualLength) {
    EXPECT_TRUE(SameName("Setup.EXE", "sETUP.exe"));
    EXPECT_TRUE(SameName("", ""));
    EXPECT_FALSE(SameName("setup.exe", "setup.exe "));
    EXPECT_FALSE(SameName("\xE4", "\xC4"));  // a-umlaut and A-umlaut in Latin-1 stay distinct
    EXPECT_FALSE(SameName("[", "{"));        // neighbours of the letter ranges are not folded
    EXPECT_FALSE(SameName("@", "`"));
    EXPECT_EQ(FoldName("a-z\xE4{"), "A-Z\xE4{");
    EXPECT_EQ(FoldedNameHash("Setup.EXE"), FoldedNameHash("sETUP.exe"));
    EXPECT_NE(FoldedNameHash("\xE4"), FoldedNameHash("\xC4"));
    EXPECT_NE(FoldedNameHash("["), FoldedNameHash("{"));
}

TEST(Trim, RemovesControlCharactersAndBlanksAtBothEnds) {
    // The length is passed because the literal begins with a NUL, where a plain C string would
    // already end.
    EXPECT_EQ(Trim(std::string_view("\0\t a b\r\n \x1f", 10)), "a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim("\x7F" "x"), "\x7F" "x");  // DEL is code 127, above 32: kept
    EXPECT_TRUE(IsBlank(" \x01\x20"));
    EXPECT_FALSE(IsBlank(" ."));
}

TEST(ExceptionDisplay, AppendsFullStopEvenAfterOne) {
    EXPECT_EQ(ExceptionDisplayText(Exception("LOADER: No files in setup.1")), "LOADER: No files in setup.1.");
    EXPECT_EQ(ExceptionDisplayText(Exception("Ends.")), "Ends..");
    EAbort abort;
    // EAbort derives from Exception, so a handler for Exception catches it too.
    EXPECT_NE(dynamic_cast<Exception*>(&abort), nullptr);
}

}  // namespace
}  // namespace qarv
