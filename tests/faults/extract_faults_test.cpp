// qarv extract meeting the failures a disk and a system produce: a full
// disk, read errors, failed closes and renames, refused creations and
// interrupts, injected by the LD_PRELOAD shim (fault_shim.c), by strace where
// it may trace, and by a small tmpfs where a private mount namespace is
// allowed. Each case checks the exit, that the message names the cause, and
// that nothing partial, and no temporary file, is left under the target.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tool_run.hpp"

namespace qarv::test {
namespace {

namespace fs = std::filesystem;

// Little redundancy, so the compressed data spans several of the streams' buffers.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng() % 5 == 0 ? 'a' : rng());
    return s;
}

bool Works(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ExtractFaults : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised test's name holds a '/': one folder per case, not a nest.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        FDir = fs::temp_directory_path() / ("qarv_faults_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(FDir);
        fs::create_directories(FDir / "in");
        fs::create_directories(FDir / "src");
        fs::create_directories(Out());
        Spill(FDir / "in" / "big.bin", Big());
        Spill(FDir / "in" / "small.txt", "small");
        const Outcome create = RunProgram({kTool, "create", "-q", "-o", Archive(), (FDir / "in").string()}, {}, FDir / "err");
        ASSERT_EQ(create.Status, 0) << create.Err;
        // An earlier file under the member's name, which a failure must leave as it was.
        Spill(Out() / "big.bin", "earlier");
    }
    void TearDown() override { fs::remove_all(FDir); }

    static const std::string& Big() {
        static const std::string big = Noise(3 << 20, 5);
        return big;
    }
    fs::path Out() const { return FDir / "out"; }
    std::string Archive() const { return (FDir / "src" / "setup.1").string(); }
    std::vector<std::string> ExtractArgs() const { return {kTool, "extract", "-q", Archive(), "-d", Out().string()}; }
    Outcome Extract(const Env& env, std::vector<std::string> prefix = {}) {
        std::vector<std::string> argv = std::move(prefix);
        const auto args = ExtractArgs();
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, env, FDir / "err");
    }
    std::vector<std::string> OutNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // What every failing case leaves: the earlier big.bin untouched, no
    // temporary file, and small.txt only when it came before the failure.
    void ExpectNothingPartial() const {
        EXPECT_EQ(Slurp(Out() / "big.bin"), "earlier");
        for (const std::string& name : OutNames()) EXPECT_EQ(name.find(".qarv-"), std::string::npos) << name;
    }

    static constexpr const char* kTool = QARV_TOOL_PATH;
    fs::path FDir;
};

struct ShimCase {
    const char* name;
    Env env;
    const char* cause;  // what stderr must name, after the file
};

class ExtractShimFaults : public ExtractFaults, public ::testing::WithParamInterface<ShimCase> {};

TEST_P(ExtractShimFaults, FailureIsNamedAndLeavesNothingPartial) {
    const Outcome result = Extract(ShimFault(GetParam().env));
    ASSERT_TRUE(WIFEXITED(result.Status)) << result.Status;
    EXPECT_EQ(WEXITSTATUS(result.Status), 1) << result.Err;
    EXPECT_NE(result.Err.find(GetParam().cause), std::string::npos) << result.Err;
    ExpectNothingPartial();
}

const std::string kTarget = "big.bin: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractShimFaults,
    ::testing::Values(
        ShimCase{"DiskFullMidMember",
                 {{"QARV_FAULT_OP", "write"}, {"QARV_FAULT_PATTERN", ".qarv-"}, {"QARV_FAULT_NTH", "3"},
                  {"QARV_FAULT_ERRNO", "ENOSPC"}},
                 "Could not write the file "},
        ShimCase{"QuotaAtTheFirstWrite",
                 {{"QARV_FAULT_OP", "write"}, {"QARV_FAULT_PATTERN", ".qarv-"}, {"QARV_FAULT_ERRNO", "EDQUOT"}},
                 "big.bin: Disk quota exceeded"},
        ShimCase{"ReadErrorMidMember",
                 {{"QARV_FAULT_OP", "read"}, {"QARV_FAULT_PATTERN", "setup.1"}, {"QARV_FAULT_NTH", "4"},
                  {"QARV_FAULT_ERRNO", "EIO"}},
                 "Could not read the disk file "},
        ShimCase{"FailedClose",
                 {{"QARV_FAULT_OP", "close"}, {"QARV_FAULT_PATTERN", ".qarv-"}, {"QARV_FAULT_ERRNO", "EIO"}},
                 "big.bin: Input/output error"},
        ShimCase{"FailedRename",
                 {{"QARV_FAULT_OP", "rename"}, {"QARV_FAULT_PATTERN", ".qarv-"}, {"QARV_FAULT_ERRNO", "EROFS"}},
                 "Could not create the file "},
        ShimCase{"CreationRefused",
                 {{"QARV_FAULT_OP", "open"}, {"QARV_FAULT_PATTERN", ".qarv-"}, {"QARV_FAULT_ERRNO", "EACCES"}},
                 "big.bin: Permission denied"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST_F(ExtractFaults, DiskFullNamesTheFileAndTheSystemsReason) {
    const Outcome result = Extract(ShimFault({{"QARV_FAULT_OP", "write"},
                                              {"QARV_FAULT_PATTERN", ".qarv-"},
                                              {"QARV_FAULT_NTH", "2"},
                                              {"QARV_FAULT_ERRNO", "ENOSPC"}}));
    EXPECT_NE(result.Err.find("Could not write the file " + (Out() / "big.bin").string() + ": No space left on device"),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(result.Err.find("does not match"), std::string::npos) << result.Err;
}

TEST_F(ExtractFaults, InterruptedReadsAreRetried) {
    const Outcome result = Extract(ShimFault({{"QARV_FAULT_OP", "read"},
                                              {"QARV_FAULT_PATTERN", "setup.1"},
                                              {"QARV_FAULT_NTH", "3"},
                                              {"QARV_FAULT_TIMES", "2"},
                                              {"QARV_FAULT_ERRNO", "EINTR"}}));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(Slurp(Out() / "big.bin"), Big());
    EXPECT_EQ(OutNames(), (std::vector<std::string>{"big.bin", "small.txt"}));
}

struct SignalCase {
    const char* name;
    int signal;
};

class ExtractInterrupted : public ExtractFaults, public ::testing::WithParamInterface<SignalCase> {};

// The shim raises the signal at the third write of the member's temporary
// file: the process is stopped mid-member, as by a user at that moment.
TEST_P(ExtractInterrupted, EndsByTheSignalAndRemovesTheTemporaryFile) {
    const int sig = GetParam().signal;
    const Outcome result = Extract(ShimFault({{"QARV_FAULT_OP", "write"},
                                              {"QARV_FAULT_PATTERN", ".qarv-"},
                                              {"QARV_FAULT_NTH", "3"},
                                              {"QARV_FAULT_TIMES", "1"},
                                              {"QARV_FAULT_SIGNAL", std::to_string(sig)}}));
    ASSERT_TRUE(WIFSIGNALED(result.Status)) << result.Status << " " << result.Err;
    EXPECT_EQ(WTERMSIG(result.Status), sig);
    ExpectNothingPartial();
}

INSTANTIATE_TEST_SUITE_P(Signals, ExtractInterrupted,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

struct StraceCase {
    const char* name;
    std::vector<std::string> options;  // placed before the program; "{archive}" stands for volume 1
    const char* cause;
};

class ExtractStraceFaults : public ExtractFaults, public ::testing::WithParamInterface<StraceCase> {};

TEST_P(ExtractStraceFaults, FailureIsNamedAndLeavesNothingPartial) {
    if (!Works({"strace", "-o", "/dev/null", "true"})) GTEST_SKIP() << "strace is missing or may not trace here";
    std::vector<std::string> prefix{"strace", "-f", "-o", "/dev/null"};
    for (const std::string& option : GetParam().options)
        prefix.push_back(option == "{archive}" ? Archive() : option);
    const Outcome result = Extract({{"ASAN_OPTIONS", "detect_leaks=0"}}, prefix);
    ASSERT_TRUE(WIFEXITED(result.Status)) << result.Status;
    EXPECT_EQ(WEXITSTATUS(result.Status), 1) << result.Err;
    EXPECT_NE(result.Err.find(GetParam().cause), std::string::npos) << result.Err;
    ExpectNothingPartial();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractStraceFaults,
    ::testing::Values(StraceCase{"ReadErrorInVolume1", {"-P", "{archive}", "-e", "inject=read:error=EIO:when=3"},
                                 "setup.1: Input/output error"},
                      StraceCase{"RenameAcrossDevices", {"-e", "inject=rename:error=EXDEV"},
                                 "big.bin: Invalid cross-device link"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// A real full disk: a 1 MiB tmpfs over the target folder in a private mount
// namespace, where the system allows one.
TEST_F(ExtractFaults, RealFullDiskInAPrivateTmpfs) {
    if (!Works({"unshare", "-m", "--propagation", "private", "sh", "-c",
                "mount -t tmpfs -o size=64k none \"$0\"", Out().string()}))
        GTEST_SKIP() << "no private mount namespace here";
    std::string command = "mount -t tmpfs -o size=1m none \"$1\" && printf earlier > \"$1/big.bin\" && ";
    for (const std::string& arg : ExtractArgs()) command += "'" + arg + "' ";
    command += "; status=$?; cat \"$1/big.bin\" > \"$2/big.after\"; ls -A \"$1\" > \"$2/listing\"; exit $status";
    const Outcome result = RunProgram({"unshare", "-m", "--propagation", "private", "sh", "-c", command, "sh",
                                Out().string(), FDir.string()},
                               {{"ASAN_OPTIONS", "detect_leaks=0"}}, FDir / "err");
    ASSERT_TRUE(WIFEXITED(result.Status)) << result.Status;
    EXPECT_EQ(WEXITSTATUS(result.Status), 1) << result.Err;
    EXPECT_NE(result.Err.find("big.bin: No space left on device"), std::string::npos) << result.Err;
    EXPECT_EQ(Slurp(FDir / "big.after"), "earlier");
    EXPECT_EQ(Slurp(FDir / "listing").find(".qarv-"), std::string::npos) << Slurp(FDir / "listing");
}

}  // namespace
}  // namespace qarv::test
