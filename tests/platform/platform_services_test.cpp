// The platform services of a loader run on the real system: the current
// directory, the private temporary folder and starting a program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/directories.hpp"
#include "platform/folder_removal.hpp"
#include "platform/process_wait.hpp"
#include "platform/process_start.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"
#include "util/paths.hpp"

namespace qarv {
namespace {

namespace fs = std::filesystem;

TEST(CurrentDirectory, IsTheProcesssWorkingDirectory) {
    EXPECT_EQ(fs::path(platform::CurrentDirectory()), fs::current_path());
}

TEST(PrivateTempDirectory, IsANewEmptyFolderEachTime) {
    const std::optional<std::string> first = platform::CreatePrivateTempDirectory();
    const std::optional<std::string> second = platform::CreatePrivateTempDirectory();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const std::string& path : {*first, *second}) {
        EXPECT_EQ(path.back(), PathDelim);
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_TRUE(fs::is_empty(path));
#ifndef _WIN32
        // Masking with perms::all drops the set-id and sticky bits; the nine access bits left must
        // be exactly 0700, with nothing for group or others.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all) << path;
#endif
        fs::remove(RemoveBackSlash(path));
    }
}

#ifdef _WIN32

TEST(PrivateTempDirectory, LiesInTheSystemsTemporaryFolder) {
    const std::optional<std::string> path = platform::CreatePrivateTempDirectory();
    ASSERT_TRUE(path);
    // Compared as text: fs::equivalent cannot tell under wine.
    EXPECT_EQ(AddBackSlash(fs::path(RemoveBackSlash(*path)).parent_path().string()),
              AddBackSlash(fs::temp_directory_path().string()));
    fs::remove(RemoveBackSlash(*path));
}

#else

// Runs the body with $TMPDIR set to `value` (unset when null), then restores it.
class TmpdirOverride {
public:
    explicit TmpdirOverride(const char* value) {
        // getenv returns a pointer that the setenv or unsetenv below may make stale, so the old
        // value is copied first.
        if (const char* old = std::getenv("TMPDIR")) FOld = old;
        if (value)
            setenv("TMPDIR", value, 1);
        else
            unsetenv("TMPDIR");
    }
    ~TmpdirOverride() {
        if (FOld)
            setenv("TMPDIR", FOld->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TmpdirOverride(const TmpdirOverride&) = delete;
    TmpdirOverride& operator=(const TmpdirOverride&) = delete;

private:
    // Empty when the variable was not set at all, which is restored by unsetting it; a variable
    // set to nothing is kept as an empty string.
    std::optional<std::string> FOld;
};

using PrivateTempOnPosix = test::ScratchTest;

TEST_F(PrivateTempOnPosix, PrefersTmpdir) {
    TmpdirOverride tmpdir(Dir.c_str());
    const std::optional<std::string> path = platform::CreatePrivateTempDirectory();
    ASSERT_TRUE(path);
    // The trailing delimiter has to go first: with it, parent_path would only strip the delimiter
    // and give the new folder itself, not the one it lies in.
    EXPECT_EQ(fs::path(RemoveBackSlash(*path)).parent_path(), Dir);
}

TEST_F(PrivateTempOnPosix, IgnoresARelativeTmpdir) {
    const fs::path here = fs::current_path();
    // With the working directory moved to Dir, a TMPDIR of "." that was honoured would put the new
    // folder straight into Dir, which the last check would notice.
    fs::current_path(Dir);
    std::optional<std::string> path;
    {
        TmpdirOverride tmpdir(".");
        path = platform::CreatePrivateTempDirectory();
    }
    // Restored before ASSERT_TRUE, which returns from the test when it fails and would leave later
    // tests running in Dir.
    fs::current_path(here);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->front(), '/');
    EXPECT_NE(fs::path(RemoveBackSlash(*path)).parent_path(), Dir);
    fs::remove(RemoveBackSlash(*path));
}

// A writable mount point whose file system refuses to run programs, if the
// machine has one (tmpfs mounted noexec is common on hardened systems).
std::optional<std::string> WritableNoexecMount() {
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, dir, type, options;
        fields >> device >> dir >> type >> options;
        // Commas at both ends let a whole option be found wherever it stands: "rw,noexec" becomes
        // ",rw,noexec,", which holds both ",noexec," and ",rw,".
        const std::string flags = "," + options + ",";
        if (flags.find(",noexec,") == std::string::npos || flags.find(",rw,") == std::string::npos) continue;
        const fs::path probe = fs::path(dir) / "qarv-loader-probe";
        std::error_code error;
        // The rw option does not say that this user may write there, so a folder is really made.
        // An error, or a probe that already exists, gives false and the next mount is tried.
        if (fs::create_directory(probe, error)) {
            fs::remove(probe, error);
            return dir;
        }
    }
    return std::nullopt;
}

TEST_F(PrivateTempOnPosix, SkipsATmpdirThatCannotRunPrograms) {
    const std::optional<std::string> noexec = WritableNoexecMount();
    if (!noexec) GTEST_SKIP() << "no writable noexec mount on this machine";
    TmpdirOverride tmpdir(noexec->c_str());
    const std::optional<std::string> path = platform::CreatePrivateTempDirectory();
    ASSERT_TRUE(path);
    EXPECT_NE(fs::path(RemoveBackSlash(*path)).parent_path(), fs::path(*noexec));
    fs::remove(RemoveBackSlash(*path));
}

std::string WaitForFile(const fs::path& path) {
    // The child runs on its own; give it time to write, without measuring anything.
    for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The shell's redirection creates the file before printf fills it, so its existence alone does
    // not mean its text is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return test::ReadText(path);
}

TEST_F(PrivateTempOnPosix, StartProgramPassesTheArgumentVerbatimWithoutAShell) {
    const fs::path script = Dir / "install";
    test::WriteAll(script, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.out\"\n");
    // This leaves the script without an execute bit, so the start can only succeed if StartProgram
    // adds one, as checked below.
    fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
    // A shell would split this at the spaces and the semicolon and run the substitutions; passed
    // verbatim it is one argument, so the script writes "1|" and the unchanged text.
    const std::string argument = Dir.string() + "/a dir; $(touch pwned) `touch pwned2`";

    ASSERT_EQ(platform::StartProgram({"ignored on POSIX", script.string(), argument, {}}).Status,
              platform::StartStatus::Started);

    EXPECT_EQ(WaitForFile(Dir / "install.out"), "1|" + argument);
    EXPECT_NE(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(Dir / "pwned"));
}

// The host's side: further arguments unchanged, the program waited for with
// what it left running, its status handed on (128 + signal as shells do).
TEST_F(PrivateTempOnPosix, StartedProgramIsWaitedForWithItsBackgroundWork) {
    platform::PrepareHosting();
    const fs::path script = Dir / "install";
    // printf repeats its format, so each argument ends in a bar. The subshell writes its file
    // about a second after the script has exited with $2, the first of the further arguments,
    // since $1 is "/media".
    test::WriteAll(script,
                   "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\n"
                   "( sleep 1; echo late > \"$0.late\" ) &\nexit \"$2\"\n");
    struct Case {
        const char* Status;
        int Expected;
    };
    for (const Case& c : {Case{"7", 7}, Case{"0", 0}}) {
        // Otherwise the second case would find the first one's file and pass without any waiting.
        fs::remove(Dir / "install.late");
        const platform::StartResult result =
            platform::StartProgram({"", script.string(), "/media", {c.Status, "a b", ""}});
        ASSERT_EQ(result.Status, platform::StartStatus::Started);
        EXPECT_EQ(platform::WaitForProgram(result.Process), c.Expected);
        // For status 7 this is "/media|7|a b||": the space stays inside its argument, and the
        // empty last argument still leaves its own bar.
        EXPECT_EQ(test::ReadText(Dir / "install.args"), std::string("/media|") + c.Status + "|a b||");
        EXPECT_TRUE(fs::exists(Dir / "install.late")) << "the background work was not waited for";
    }
    test::WriteAll(script, "#!/bin/sh\nkill -TERM $$\n");
    const platform::StartResult killed = platform::StartProgram({"", script.string(), "/", {}});
    EXPECT_EQ(platform::WaitForProgram(killed.Process), 128 + 15);
}

TEST_F(PrivateTempOnPosix, FolderTreeRemovalTakesEverythingWithoutFollowingLinks) {
    const fs::path outside = Dir / "outside";
    fs::create_directories(outside);
    test::WriteAll(outside / "keep.txt", "keep");
    const fs::path tree = Dir / "tree";
    fs::create_directories(tree / "a" / "b" / "c");
    for (int i = 0; i < 300; ++i) test::WriteAll(tree / ("file" + std::to_string(i) + ".txt"), "x");
    test::WriteAll(tree / "a" / "b" / "c" / "deep.txt", "x");
    // A removal that went through this link would delete keep.txt outside the tree; only the link
    // itself may go.
    fs::create_directory_symlink(outside, tree / "a" / "link");
    fs::permissions(tree / "a" / "b", fs::perms::owner_all);

    EXPECT_TRUE(platform::RemoveFolderTree(AddBackSlash(tree.string())));

    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

// A start that fails says why, in the system's words; nothing asks for elevation here.
TEST_F(PrivateTempOnPosix, StartProgramReportsWhyAStartFailed) {
    test::WriteAll(Dir / "README.TXT", "not a program\n");
    fs::create_directories(Dir / "folder");
    struct Case {
        const char* Name;
        const char* Reason;
    };
    // The text file has no #! line, so exec refuses its format, and the expected reason also shows
    // that it is not handed to a shell instead. A folder cannot be executed whatever its
    // permission bits.
    for (const Case& c : {Case{"missing", "No such file or directory"}, Case{"README.TXT", "Exec format error"},
                          Case{"folder", "Permission denied"}}) {
        const platform::StartResult result = platform::StartProgram({"", (Dir / c.Name).string(), "/", {}});
        EXPECT_EQ(result.Status, platform::StartStatus::Failed) << c.Name;
        EXPECT_EQ(result.Reason, c.Reason) << c.Name;
    }
}

#endif

}  // namespace
}  // namespace qarv
