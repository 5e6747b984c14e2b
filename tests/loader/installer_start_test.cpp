// The installer's start request: the quoted program, the source directory
// without its trailing delimiter, and the cut of long Windows command lines.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "loader/installer_start.hpp"

namespace qarv {
namespace {

struct StartCase {
    const char* Name;
    const char* SourceDir;
    const char* Argument;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.Name; }

constexpr StartCase kStartCases[] = {
#ifdef _WIN32
    {"DriveRoot", "D:\\", "D:"},
    {"Folder", "D:\\DISK1", "D:\\DISK1"},
    {"FolderWithDelimiter", "D:\\DISK1\\", "D:\\DISK1"},
    {"NetworkShare", "\\\\server\\share\\", "\\\\server\\share"},
    {"FolderWithBlank", "C:\\My Setup", "C:\\My Setup"},
#else
    // The root keeps its one delimiter: "" would name no directory.
    {"Root", "/", "/"},
    {"Folder", "/media/cdrom", "/media/cdrom"},
    {"FolderWithDelimiter", "/media/cdrom/", "/media/cdrom"},
    {"FolderWithBlank", "/home/a b", "/home/a b"},
#endif
};

class InstallerStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(InstallerStart, PassesTheSourceDirectoryWithoutItsTrailingDelimiter) {
    const platform::ProgramStart start = MakeInstallerStart("T/INSTALL.EXE", GetParam().SourceDir);
    EXPECT_EQ(start.Argument, GetParam().Argument);
    EXPECT_EQ(start.Program, "T/INSTALL.EXE");
    EXPECT_EQ(start.CommandLine, std::string("\"T/INSTALL.EXE\" ") + GetParam().Argument);
}

INSTANTIATE_TEST_SUITE_P(SourceDirectories, InstallerStart, ::testing::ValuesIn(kStartCases),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(InstallerCommandLine, IsCutToItsFirst255Characters) {
    const std::string installer = "C:\\TEMP\\" + std::string(200, 'i') + ".EXE";
    const std::string source = "D:\\" + std::string(100, 's');
    const std::string full = "\"" + installer + "\" " + source;
    ASSERT_GT(full.size(), kMaxCommandLine);

    const platform::ProgramStart start = MakeInstallerStart(installer, source);

    EXPECT_EQ(start.CommandLine, full.substr(0, 255));
    // The argv form is not a command line and loses nothing.
    EXPECT_EQ(start.Program, installer);
    EXPECT_EQ(start.Argument, source);
}

TEST(InstallerCommandLine, OfExactly255CharactersIsKept) {
    const std::string source = "D:";
    const std::string installer(255 - 2 - 1 - source.size(), 'x');
    const platform::ProgramStart start = MakeInstallerStart(installer, source);
    EXPECT_EQ(start.CommandLine.size(), 255u);
    EXPECT_EQ(start.CommandLine.substr(253), "D:");
}

}  // namespace
}  // namespace qarv
