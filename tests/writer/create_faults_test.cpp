// qarv create against failures it cannot prevent: a move, a write or a sync
// that fails, a full disk, an interrupt. strace injects the failures and the
// signals at a chosen system call of the real program. Afterwards the earlier
// archive must be there byte for byte (or, once the commit is through, the new
// one), and no working or set-aside file may be left.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "writer_test_support.hpp"

namespace qarv {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

constexpr int kEarlierVolumes = 5;

std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A shell command's outcome as a shell reports it: the exit code, or 128 + the signal.
int ShellStatus(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

bool Available(const char* probe) { return ShellStatus(std::string(probe) + " >/dev/null 2>&1") == 0; }

class CreateFaults : public test::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        fs::create_directories(Dir / "src");
        // About 2.3 MiB stored: three volumes of 1 MiB, read in 32 blocks.
        test::WriteAll(Dir / "src" / "payload.bin", test::RandomBytes(2 << 20, 5));
        for (int n = 1; n <= kEarlierVolumes; ++n) test::WriteAll(Volume(n), EarlierVolume(n));
    }

    [[nodiscard]] fs::path Volume(int n) const { return Dir / ("setup." + std::to_string(n)); }
    static Bytes EarlierVolume(int n) { return test::Text("earlier volume " + std::to_string(n)); }

    // qarv create run from the scratch folder, behind `wrapper`; its errors land in Stderr.
    int Create(const std::string& wrapper) {
        const std::string command = "cd " + Quote(Dir.string()) + " && " + wrapper + " " + Quote(QARV_TOOL_PATH) +
                                    " create -q -o setup.1 --volume-size 1M --no-file-version src 2>err.txt";
        const int status = ShellStatus(command);
        Stderr = ReadText(Dir / "err.txt");
        fs::remove(Dir / "err.txt");
        return status;
    }
    static std::string ReadText(const fs::path& path) {
        const Bytes bytes = test::ReadAll(path);
        return std::string(bytes.begin(), bytes.end());
    }

    void ExpectEarlierArchiveOnly() {
        EXPECT_EQ(Listing(), (std::vector<std::string>{"setup.1", "setup.2", "setup.3", "setup.4", "setup.5", "src"}));
        for (int n = 1; n <= kEarlierVolumes; ++n) EXPECT_EQ(test::ReadAll(Volume(n)), EarlierVolume(n)) << "volume " << n;
    }
    void ExpectNewArchiveOnly() {
        EXPECT_EQ(Listing(), (std::vector<std::string>{"setup.1", "setup.2", "setup.3", "src"}));
        EXPECT_EQ(fs::file_size(Volume(1)), 1u << 20);
        const std::string check = "cd " + Quote(Dir.string()) + " && " + Quote(QARV_TOOL_PATH) + " test setup.1 >/dev/null";
        EXPECT_EQ(ShellStatus(check), 0);
    }

    // Writes are counted on the working files of the volumes only, reads on
    // the source only: the program's own start-up reads and may write
    // elsewhere first. Both move 256 KiB a call: a volume takes four writes.
    [[nodiscard]] std::string CountedPaths(const std::string& injection) const {
        if (injection.starts_with("read:")) return " -P " + Quote((Dir / "src" / "payload.bin").string());
        if (!injection.starts_with("write:")) return {};
        std::string paths;
        for (int n = 1; n <= 3; ++n) paths += " -P " + Quote((Dir / ("setup." + std::to_string(n) + ".part")).string());
        return paths;
    }

    std::string Stderr;
};

// strace -o /dev/null -e inject=CALL:... ; skipped where tracing is not allowed.
// A leak checker cannot run under a tracer, so a sanitized build leaves it off.
std::string Inject(const std::string& what) {
    return "ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e inject=" + what;
}

TEST_F(CreateFaults, AFailedStepLeavesTheEarlierArchiveWhole) {
    if (!Available("strace -o /dev/null true")) GTEST_SKIP() << "strace cannot trace here";
    struct Case {
        const char* Injection;
        const char* Message;
    };
    // Writing fills volumes 1 and 2 and syncs 2 when 3 begins; the commit
    // syncs 1 and 3, moves the five earlier volumes aside (renameat2), the
    // three new ones in (rename) and syncs the folder.
    const Case cases[] = {
        {"write:error=ENOSPC:when=3", "qarv: Cannot write the volume setup.1: No space left on device"},
        {"write:error=EIO:when=6", "qarv: Cannot write the volume setup.2: Input/output error"},
        {"fsync:error=EIO:when=1", "qarv: Cannot write the volume setup.2: Input/output error"},
        {"fsync:error=EIO:when=3", "qarv: Cannot write the volume setup.3: Input/output error"},
        {"renameat2:error=EIO:when=1", "qarv: Cannot move the earlier setup.1 aside: Input/output error"},
        {"renameat2:error=EIO:when=3", "qarv: Cannot move the earlier setup.3 aside: Input/output error"},
        {"renameat2:error=EIO:when=5", "qarv: Cannot move the earlier setup.5 aside: Input/output error"},
        {"rename:error=EIO:when=1", "qarv: Cannot replace setup.1: Input/output error"},
        {"rename:error=EIO:when=2", "qarv: Cannot replace setup.2: Input/output error"},
        {"rename:error=EIO:when=3", "qarv: Cannot replace setup.3: Input/output error"},
        {"fsync:error=EIO:when=4", "qarv: Cannot sync the folder of setup.1: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Injection);
        EXPECT_EQ(Create(Inject(c.Injection) + CountedPaths(c.Injection)), 1);
        EXPECT_EQ(Stderr, std::string(c.Message) + "\n");
        ExpectEarlierArchiveOnly();
    }
}

TEST_F(CreateFaults, InterruptRemovesTemporariesAndEndsAsTheSignalWould) {
    if (!Available("strace -o /dev/null true")) GTEST_SKIP() << "strace cannot trace here";
    struct Case {
        const char* Injection;
        int Signal;
        bool Committed;  // the signal came during the commit, which completes first
    };
    const Case cases[] = {
        {"read:signal=INT:when=3", SIGINT, false},     // reading the source
        {"write:signal=TERM:when=6", SIGTERM, false},  // writing volume 2
        {"fsync:signal=HUP:when=3", SIGHUP, false},     // finishing the volumes
        {"renameat2:signal=TERM:when=2", SIGTERM, true},
        {"rename:signal=INT:when=2", SIGINT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Injection);
        EXPECT_EQ(Create(Inject(c.Injection) + CountedPaths(c.Injection)), 128 + c.Signal);
        if (c.Committed) {
            ExpectNewArchiveOnly();
            for (int n = 1; n <= kEarlierVolumes; ++n) test::WriteAll(Volume(n), EarlierVolume(n));
        } else {
            ExpectEarlierArchiveOnly();
        }
    }
}

TEST_F(CreateFaults, FullDiskLeavesTheEarlierArchiveWhole) {
    if (!Available("unshare -m true")) GTEST_SKIP() << "no private mount namespace here";
    // A 1.5 MiB file system holding the earlier archive: the new one does not fit.
    fs::create_directories(Dir / "disk");
    std::string earlier;
    for (int n = 1; n <= kEarlierVolumes; ++n)
        earlier += " && printf 'earlier volume " + std::to_string(n) + "' >setup." + std::to_string(n);
    const std::string script = "mount -t tmpfs -o size=1536k tmpfs disk && cd disk" + earlier + " && " +
                               Quote(QARV_TOOL_PATH) +
                               " create -q -o setup.1 --volume-size 1M --no-file-version ../src 2>../err.txt;"
                               " status=$?; ls -A >../after.txt; cat setup.* >../content.txt; exit $status";
    const int status = ShellStatus("cd " + Quote(Dir.string()) + " && unshare -m sh -c " + Quote(script));
    const std::string err = ReadText(Dir / "err.txt");
    if (status != 1 && err.empty()) GTEST_SKIP() << "cannot mount a file system here";
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("qarv: Cannot write the volume setup."), std::string::npos) << err;
    EXPECT_NE(err.find(": No space left on device"), std::string::npos) << err;
    EXPECT_EQ(ReadText(Dir / "after.txt"), "setup.1\nsetup.2\nsetup.3\nsetup.4\nsetup.5\n");
    EXPECT_EQ(ReadText(Dir / "content.txt"), "earlier volume 1earlier volume 2earlier volume 3earlier volume 4earlier volume 5");
}

// Thousands of members: every one stored once, duplicates found, the letter-case warning still given.
TEST_F(CreateFaults, ManyMembersKeepDuplicateAndLetterCaseRules) {
    constexpr int kFolders = 30, kFilesPerFolder = 100;
    for (int d = 0; d < kFolders; ++d) {
        const fs::path folder = Dir / "many" / ("d" + std::to_string(d));
        fs::create_directories(folder);
        for (int f = 0; f < kFilesPerFolder; ++f)
            test::WriteAll(folder / ("f" + std::to_string(d) + "_" + std::to_string(f) + ".txt"), test::Text("x"));
    }
    test::WriteAll(Dir / "many" / "d0" / "Readme.TXT", test::Text("a"));
    test::WriteAll(Dir / "many" / "d1" / "README.txt", test::Text("b"));
    // The installer sits inside the folder too: stored once, first.
    const std::string command = "cd " + Quote(Dir.string()) + " && " + Quote(QARV_TOOL_PATH) +
                                " create -o out.1 --no-file-version --installer many/d5/f5_7.txt many many/d2 >out.txt 2>err.txt";
    ASSERT_EQ(ShellStatus(command), 0) << ReadText(Dir / "err.txt");
    const std::string out = ReadText(Dir / "out.txt");
    EXPECT_NE(out.find("\n3002 members in 1 volume: out.1\n"), std::string::npos) << out.substr(out.size() - 200);
    EXPECT_EQ(ReadText(Dir / "err.txt"), "qarv: warning: d0\\Readme.TXT and d1\\README.txt both extract as README.txt\n");
}

}  // namespace
}  // namespace qarv
