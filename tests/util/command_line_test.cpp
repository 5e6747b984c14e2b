// Windows command lines: what the loader reads as its own arguments, and the
// quoting that hands each of them on unchanged.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "util/command_line.hpp"

namespace qarv {
namespace {

// Name becomes the suffix of the generated test's name, so it must be unique in the table and hold
// only letters, digits and underscores. Arguments leaves out the program's own name.
struct SplitCase {
    const char* Name;
    const char* CommandLine;
    std::vector<std::string> Arguments;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.Name; }

const SplitCase kSplitCases[] = {
    {"ProgramOnly", "setup.exe", {}},
    {"QuotedProgramWithBlank", R"("C:\My Media\setup.exe" /S)", {"/S"}},
    {"ProgramBackslashesAreNotEscapes", R"("C:\dir\" /S)", {"/S"}},
    {"Blanks", "setup.exe  /S \t /v", {"/S", "/v"}},
    {"QuotedPart", R"(setup.exe "/D=C:\Program Files\Ledger")", {R"(/D=C:\Program Files\Ledger)"}},
    {"QuoteInsideAWord", R"(setup.exe /D="C:\a b")", {R"(/D=C:\a b)"}},
    {"EscapedQuote", R"(setup.exe a\"b)", {R"(a"b)"}},
    {"BackslashesBeforeQuote", R"(setup.exe "a\\" b)", {R"(a\)", "b"}},
    {"BackslashesElsewhere", R"(setup.exe a\\b\c)", {R"(a\\b\c)"}},
    {"EmptyQuoted", R"(setup.exe "" x)", {"", "x"}},
    {"DoubledQuoteInsideQuotes", R"(setup.exe "a""b")", {R"(a"b)"}},
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheArgumentsAProgramSees) {
    EXPECT_EQ(SplitCommandLine(GetParam().CommandLine), GetParam().Arguments);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineSplit, ::testing::ValuesIn(kSplitCases),
                         [](const auto& test) { return std::string(test.param.Name); });

// What the loader hands on as typed: the rest of its own line, from the first
// argument on, whatever the quotes in it mean to the program that reads it.
TEST(CommandLineTail, IsEverythingAfterTheProgramsNameAndItsBlanks) {
    EXPECT_EQ(CommandLineTail("setup.exe"), "");
    EXPECT_EQ(CommandLineTail("setup.exe \t "), "");
    // The doubled quote and the blank inside quotes come back untouched, since the tail is cut
    // from the line and not rebuilt from split arguments.
    EXPECT_EQ(CommandLineTail(R"("C:\My Media\setup.exe"  /S "a""b c")"), R"(/S "a""b c")");
    EXPECT_EQ(CommandLineTail(R"(setup.exe /D="C:\a b" x )"), R"(/D="C:\a b" x )");
    EXPECT_EQ(JoinArguments({"/S", "a b", ""}), R"(/S "a b" "")");
}

TEST(QuoteArgument, LeavesPlainArgumentsAsTheyAre) {
    EXPECT_EQ(QuoteArgument("/S"), "/S");
    // With no blank in it the argument gets no quotes, so its final backslash stands before no
    // quote and stays single.
    EXPECT_EQ(QuoteArgument(R"(C:\dir\)"), R"(C:\dir\)");
}

TEST(QuoteArgument, QuotesWhatWouldOtherwiseSplitOrVanish) {
    EXPECT_EQ(QuoteArgument(R"(/D=C:\Program Files\Ledger)"), R"("/D=C:\Program Files\Ledger")");
    EXPECT_EQ(QuoteArgument(""), R"("")");
    // The blank forces quotes here, and the final backslash must then be doubled, or it would
    // escape the closing quote.
    EXPECT_EQ(QuoteArgument(R"(C:\a b\)"), R"("C:\a b\\")");
    EXPECT_EQ(QuoteArgument(R"(say "hi")"), R"("say \"hi\"")");
}

TEST(QuoteArgument, ReadsBackUnchanged) {
    const std::vector<std::string> arguments = {
        "/S", R"(/D=C:\Program Files\Ledger)", "", " ", "\t", R"(a"b)", R"(a\"b)", R"(\\server\share\)", R"(x\\)",
        R"(""")", "ü ñ", R"(end\ )"};
    // SplitCommandLine drops the first word as the program, so the line needs one ahead of the
    // arguments under test.
    std::string line = "setup.exe";
    for (const std::string& argument : arguments) {
        line += ' ';
        line += QuoteArgument(argument);
    }
    EXPECT_EQ(SplitCommandLine(line), arguments);
}

}  // namespace
}  // namespace qarv
