// The installer's start request: the quoted program, the source directory
// without its trailing delimiter (quoted where a blank would split it), and
// long command lines passed whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "loader/installer_start.hpp"
#include "util/command_line.hpp"

namespace qarv {
namespace {

struct StartCase {
    const char* Name;
    const char* SourceDir;
    const char* Argument;
    // How the command line carries it; null: as Argument, unquoted.
    const char* OnCommandLine = nullptr;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.Name; }

constexpr StartCase kStartCases[] = {
#ifdef _WIN32
    {"DriveRoot", "D:\\", "D:"},
    {"Folder", "D:\\DISK1", "D:\\DISK1"},
    {"FolderWithDelimiter", "D:\\DISK1\\", "D:\\DISK1"},
    {"NetworkShare", "\\\\server\\share\\", "\\\\server\\share"},
    // A blank or a tab would split the folder: it is quoted, and a
    // backslash before the closing quote is doubled so that it stays one.
    {"FolderWithBlank", "C:\\My Setup", "C:\\My Setup", "\"C:\\My Setup\""},
    {"FolderWithTab", "C:\\My\tSetup\\", "C:\\My\tSetup", "\"C:\\My\tSetup\""},
    {"ShareWithBlankAndDelimiters", "\\\\server\\my share\\\\", "\\\\server\\my share\\",
     "\"\\\\server\\my share\\\\\""},
#else
    // The root keeps its one delimiter: "" would name no directory.
    {"Root", "/", "/"},
    {"Folder", "/media/cdrom", "/media/cdrom"},
    {"FolderWithDelimiter", "/media/cdrom/", "/media/cdrom"},
    // argv needs no quotes; only the Windows form of the line has them.
    {"FolderWithBlank", "/home/a b", "/home/a b", "\"/home/a b\""},
#endif
};

class InstallerStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(InstallerStart, PassesTheSourceDirectoryWithoutItsTrailingDelimiter) {
    const StartCase& c = GetParam();
    const platform::ProgramStart start = MakeInstallerStart("T/INSTALL.EXE", c.SourceDir, {"/S"});
    EXPECT_EQ(start.Argument, c.Argument);
    EXPECT_EQ(start.Program, "T/INSTALL.EXE");
    EXPECT_EQ(start.CommandLine,
              std::string("\"T/INSTALL.EXE\" ") + (c.OnCommandLine ? c.OnCommandLine : c.Argument) + " /S");
    // Read back by the C run-times' rules, the folder is one argument.
    EXPECT_EQ(SplitCommandLine(start.CommandLine), (std::vector<std::string>{c.Argument, "/S"}));
}

INSTANTIATE_TEST_SUITE_P(SourceDirectories, InstallerStart, ::testing::ValuesIn(kStartCases),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(InstallerCommandLine, IsPassedWholeHoweverLong) {
    // Far beyond the 255 characters of the old start call, and beyond MAX_PATH.
    const std::string installer = "C:\\TEMP\\" + std::string(200, 'i') + "\\" + std::string(200, 'j') + ".EXE";
    const std::string source = "D:\\" + std::string(100, 's') + "\\\xD0\xA3";
    const platform::ProgramStart start = MakeInstallerStart(installer, source);

    EXPECT_EQ(start.CommandLine, "\"" + installer + "\" " + source);
    EXPECT_EQ(start.Program, installer);
    EXPECT_EQ(start.Argument, source);
}

// The loader's arguments reach the installer as they were typed: a doubled
// quote inside quotes, which programs split by different rules, stays as it
// was for the installer's own rule to read; a list is quoted argument by argument.
TEST(InstallerCommandLine, CarriesTheLoadersArgumentsAsTyped) {
    const std::vector<std::string> split = {"/S", "a\"b c"};
    const platform::ProgramStart typed = MakeInstallerStart("T/I.EXE", "D:", split, R"(/S "a""b c")");
    EXPECT_EQ(typed.CommandLine, R"("T/I.EXE" D: /S "a""b c")");
    EXPECT_EQ(typed.FurtherArguments, split);
    EXPECT_EQ(MakeInstallerStart("T/I.EXE", "D:", split).CommandLine, R"("T/I.EXE" D: /S "a\"b c")");
}

}  // namespace
}  // namespace qarv
