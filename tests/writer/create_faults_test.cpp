// qarv create against failures it cannot prevent: a move, a write or a sync
// that fails, a full disk, an interrupt. strace (for writes, the fault shim)
// injects the failures and the signals at a chosen call of the real program.
// Afterwards the earlier archive must be there byte for byte (or, once the
// commit is through, the new one), and no working or set-aside file may be left.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"
#include "writer_test_support.hpp"

namespace qarv {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

constexpr int kEarlierVolumes = 5;

// A program's outcome as a shell reports it: the exit code, or 128 + the signal.
int ShellStatus(const test::RunResult& run) { return run.Signal != 0 ? 128 + run.Signal : run.ExitCode; }

// The fault shim's settings for an injection written for strace, CALL:error=E:when=N or
// CALL:signal=S:when=N, on the files whose names hold the work files' marker.
std::map<std::string, std::string> ShimFault(const std::string& injection) {
    std::map<std::string, std::string> env = {{"LD_PRELOAD", QARV_FAULT_SHIM_PATH},
                                              {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
                                              {"QARV_FAULT_OP", injection.substr(0, injection.find(':'))},
                                              {"QARV_FAULT_PATTERN", ".qarv-"}};
    const std::map<std::string, int> signals = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
    std::istringstream fields(injection.substr(injection.find(':') + 1));
    for (std::string field; std::getline(fields, field, ':');) {
        const std::string value = field.substr(field.find('=') + 1);
        if (field.starts_with("error=")) env["QARV_FAULT_ERRNO"] = value;
        if (field.starts_with("when=")) env["QARV_FAULT_NTH"] = value;
        if (field.starts_with("signal=")) {
            env["QARV_FAULT_SIGNAL"] = std::to_string(signals.at(value));
            env["QARV_FAULT_TIMES"] = "1";
        }
    }
    return env;
}

class CreateFaults : public test::ScratchTest {
protected:
    void SetUp() override {
        fs::create_directories(Dir / "src");
        // About 2.3 MiB stored: three volumes of 1 MiB, read in 32 blocks.
        // A script to the tool, so that the medium's first member is a program.
        Bytes payload = test::RandomBytes(2 << 20, 5);
        payload[0] = '#';
        payload[1] = '!';
        test::WriteAll(Dir / "src" / "payload.bin", payload);
        for (int n = 1; n <= kEarlierVolumes; ++n) test::WriteAll(Volume(n), EarlierVolume(n));
    }

    [[nodiscard]] fs::path Volume(int n) const { return Dir / ("setup." + std::to_string(n)); }
    static Bytes EarlierVolume(int n) { return test::Text("earlier volume " + std::to_string(n)); }

    // qarv create run from the scratch folder with `injection` (strace's
    // form: CALL:error=E:when=N or CALL:signal=S:when=N); its errors land in
    // Stderr. strace makes it, counting reads on the source only: the
    // program's own start-up reads elsewhere first. Writes count on the
    // volumes' work files only, whose names are random and which strace
    // cannot name (a sanitizer writes to pipes of its own): the fault shim
    // makes those. Both move 256 KiB a call: a volume takes four writes. A
    // leak checker cannot run under a tracer, so a sanitized build leaves it off.
    int Create(const std::string& injection) {
        std::vector<std::string> args;
        std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
        if (injection.starts_with("write:")) {
            env = ShimFault(injection);
        } else {
            args = {"strace", "-o", "/dev/null", "-e", "inject=" + injection};
            if (injection.starts_with("read:")) args.insert(args.end(), {"-P", (Dir / "src" / "payload.bin").string()});
        }
        args.insert(args.end(), {QARV_TOOL_PATH, "create", "-q", "-o", "setup.1", "--volume-size", "1M",
                                 "--no-file-version", "src"});
        const test::RunResult run = test::RunProgram({.Args = args, .WorkingDir = Dir, .Env = env});
        Stderr = run.Err;
        return ShellStatus(run);
    }

    void ExpectEarlierArchiveOnly() {
        EXPECT_EQ(Listing(), (std::vector<std::string>{"setup.1", "setup.2", "setup.3", "setup.4", "setup.5", "src"}));
        for (int n = 1; n <= kEarlierVolumes; ++n) EXPECT_EQ(test::ReadAll(Volume(n)), EarlierVolume(n)) << "volume " << n;
    }
    void ExpectNewArchiveOnly() {
        EXPECT_EQ(Listing(), (std::vector<std::string>{"setup.1", "setup.2", "setup.3", "src"}));
        EXPECT_EQ(fs::file_size(Volume(1)), 1u << 20);
        EXPECT_EQ(test::RunProgram({.Args = {QARV_TOOL_PATH, "test", "setup.1"}, .WorkingDir = Dir}).ExitCode, 0);
    }

    std::string Stderr;
};

TEST_F(CreateFaults, AFailedStepLeavesTheEarlierArchiveWhole) {
    if (!test::Works({"strace", "-o", "/dev/null", "true"})) GTEST_SKIP() << "strace cannot trace here";
    struct Case {
        const char* Injection;
        const char* Message;
    };
    // Writing fills volumes 1 and 2 and syncs 2 when 3 begins; the commit
    // syncs 1 and 3, moves the five earlier volumes aside (renameat2), the
    // three new ones in (rename) and syncs the folder.
    const Case cases[] = {
        {"write:error=ENOSPC:when=3", "qarv: Cannot write setup.1: No space left on device"},
        {"write:error=EIO:when=6", "qarv: Cannot write setup.2: Input/output error"},
        {"fsync:error=EIO:when=1", "qarv: Cannot write setup.2: Input/output error"},
        {"fsync:error=EIO:when=3", "qarv: Cannot write setup.3: Input/output error"},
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
        EXPECT_EQ(Create(c.Injection), 1);
        EXPECT_EQ(Stderr, std::string(c.Message) + "\n");
        ExpectEarlierArchiveOnly();
    }
}

TEST_F(CreateFaults, InterruptRemovesTemporariesAndEndsAsTheSignalWould) {
    if (!test::Works({"strace", "-o", "/dev/null", "true"})) GTEST_SKIP() << "strace cannot trace here";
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
        EXPECT_EQ(Create(c.Injection), 128 + c.Signal);
        if (c.Committed) {
            ExpectNewArchiveOnly();
            for (int n = 1; n <= kEarlierVolumes; ++n) test::WriteAll(Volume(n), EarlierVolume(n));
        } else {
            ExpectEarlierArchiveOnly();
        }
    }
}

TEST_F(CreateFaults, FullDiskLeavesTheEarlierArchiveWhole) {
    if (!test::Works({"unshare", "-m", "true"})) GTEST_SKIP() << "no private mount namespace here";
    // A 1.5 MiB file system holding the earlier archive: the new one does not fit.
    fs::create_directories(Dir / "disk");
    std::string earlier;
    for (int n = 1; n <= kEarlierVolumes; ++n)
        earlier += " && printf 'earlier volume " + std::to_string(n) + "' >setup." + std::to_string(n);
    const std::string script = "mount -t tmpfs -o size=1536k tmpfs disk && cd disk" + earlier + " && " +
                               test::ShellQuote(QARV_TOOL_PATH) +
                               " create -q -o setup.1 --volume-size 1M --no-file-version ../src 2>../err.txt;"
                               " status=$?; ls -A >../after.txt; cat setup.* >../content.txt; exit $status";
    const int status = ShellStatus(test::RunProgram({.Args = {"unshare", "-m", "sh", "-c", script}, .WorkingDir = Dir}));
    const std::string err = test::ReadText(Dir / "err.txt");
    if (status != 1 && err.empty()) GTEST_SKIP() << "cannot mount a file system here";
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("qarv: Cannot write setup."), std::string::npos) << err;
    EXPECT_NE(err.find(": No space left on device"), std::string::npos) << err;
    EXPECT_EQ(test::ReadText(Dir / "after.txt"), "setup.1\nsetup.2\nsetup.3\nsetup.4\nsetup.5\n");
    EXPECT_EQ(test::ReadText(Dir / "content.txt"), "earlier volume 1earlier volume 2earlier volume 3earlier volume 4earlier volume 5");
}

// Thousands of members: every one stored once, duplicates found, two names
// that one file would take refused (kept apart by --keep-folders).
TEST_F(CreateFaults, ManyMembersKeepDuplicateAndLetterCaseRules) {
    constexpr int kFolders = 30, kFilesPerFolder = 100;
    for (int d = 0; d < kFolders; ++d) {
        // Names built by appending: GCC 12 warns falsely about "d" + std::string.
        const fs::path folder = Dir / "many" / std::string(1, 'd').append(std::to_string(d));
        fs::create_directories(folder);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            std::string name(1, 'f');
            name.append(std::to_string(d)).append(1, '_').append(std::to_string(f)).append(".txt");
            test::WriteAll(folder / name, test::Text("x"));
        }
    }
    test::WriteAll(Dir / "many" / "d5" / "f5_7.txt", test::Text("#!/bin/sh\n"));
    test::WriteAll(Dir / "many" / "d0" / "Readme.TXT", test::Text("a"));
    test::WriteAll(Dir / "many" / "d1" / "README.txt", test::Text("b"));
    const auto create = [this](std::vector<std::string> options) {
        // The installer sits inside the folder too: stored once, first.
        std::vector<std::string> args = {QARV_TOOL_PATH, "create", "-o", "out.1", "--no-file-version",
                                         "--installer", "many/d5/f5_7.txt", "many", "many/d2"};
        args.insert(args.begin() + 2, options.begin(), options.end());
        return test::RunProgram({.Args = args, .WorkingDir = Dir});
    };
    const test::RunResult flat = create({});
    EXPECT_EQ(ShellStatus(flat), 1);
    EXPECT_EQ(flat.Err, "qarv: d0\\Readme.TXT and d1\\README.txt would both be extracted as README.txt: the loader "
                        "keeps only the last part of a name, letter case aside; nothing written (--keep-folders keeps "
                        "their folders)\n");
    EXPECT_FALSE(fs::exists(Dir / "out.1"));
    EXPECT_FALSE(fs::exists(Dir / "out.1.lock"));

    const test::RunResult kept = create({"--keep-folders"});
    ASSERT_EQ(ShellStatus(kept), 0) << kept.Err;
    const std::string& out = kept.Out;
    EXPECT_NE(out.find("\n3002 members in 1 volume: out.1\n"), std::string::npos) << out.substr(out.size() - 200);
    EXPECT_EQ(kept.Err, "");
}

}  // namespace
}  // namespace qarv
