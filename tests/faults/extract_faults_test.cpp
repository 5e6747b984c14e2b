// qarv extract meeting the failures a disk and a system produce: a full
// disk, read errors, failed closes and renames, refused creations and
// interrupts, injected by the LD_PRELOAD shim (fault_shim.c), by strace where
// it may trace, and by a small tmpfs where a private mount namespace is
// allowed. Each case checks the exit, that the message names the cause, and
// that nothing partial, and no temporary file, is left under the target.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace qarv::test {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// Little redundancy, so the compressed data spans several of the streams' buffers.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng() % 5 == 0 ? 'a' : rng());
    return s;
}

class ExtractFaults : public ScratchTest {
protected:
    void SetUp() override {
        fs::create_directories(Dir / "in");
        fs::create_directories(Dir / "src");
        fs::create_directories(Out());
        WriteAll(Dir / "in" / "big.bin", Big());
        WriteAll(Dir / "in" / "small.txt", "small");
        const RunResult create = RunProgram({.Args = {kTool, "create", "-q", "-o", Archive(), (Dir / "in").string()}});
        ASSERT_EQ(create.ExitCode, 0) << create.Err;
        // An earlier file under the member's name, which a failure must leave as it was.
        WriteAll(Out() / "big.bin", "earlier");
    }

    static const std::string& Big() {
        static const std::string big = Noise(3 << 20, 5);
        return big;
    }
    fs::path Out() const { return Dir / "out"; }
    std::string Archive() const { return (Dir / "src" / "setup.1").string(); }
    std::vector<std::string> ExtractArgs() const { return {kTool, "extract", "-q", Archive(), "-d", Out().string()}; }
    RunResult Extract(const Env& env, std::vector<std::string> prefix = {}, const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = std::move(prefix);
        const auto args = ExtractArgs();
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), options.begin(), options.end());
        return RunProgram({.Args = argv, .Env = env});
    }
    std::vector<std::string> OutNames() const { return Listing(Out()); }
    // What every failing case leaves: the earlier big.bin untouched, no
    // temporary file, and small.txt only when it came before the failure.
    void ExpectNothingPartial() const {
        EXPECT_EQ(ReadText(Out() / "big.bin"), "earlier");
        for (const std::string& name : OutNames()) EXPECT_EQ(name.find(".qarv-"), std::string::npos) << name;
    }

    static constexpr const char* kTool = QARV_TOOL_PATH;
};

struct ShimCase {
    const char* name;
    Env env;
    const char* cause;  // what stderr must name, after the file
};

void PrintTo(const ShimCase& c, std::ostream* out) { *out << c.name; }

class ExtractShimFaults : public ExtractFaults, public ::testing::WithParamInterface<ShimCase> {};

TEST_P(ExtractShimFaults, FailureIsNamedAndLeavesNothingPartial) {
    Env env = GetParam().env;
    env["LD_PRELOAD"] = QARV_FAULT_SHIM_PATH;
    // The sanitizer runtime need not come first: the shim has no instrumentation.
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
    const RunResult result = Extract(env);
    ASSERT_NE(result.ExitCode, -1) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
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

// One fault at the k-th call of one kind, for one member: with eight
// threads, where a worker meets it, the run ends as with one: the same
// status, the same messages and the same files. A fault that would not
// happen a second time is not decoded away.
struct OneFaultCase {
    const char* name;
    const char* op;
    const char* pattern;
    int nth;
    long offset = -1;  // reads: the byte the failing read covers
};

void PrintTo(const OneFaultCase& c, std::ostream* out) { *out << c.name; }

class ExtractOneFault : public ExtractFaults, public ::testing::WithParamInterface<OneFaultCase> {
protected:
    struct Outcome {
        int exitCode = 0;
        std::string err;
        std::map<std::string, std::string> files;
    };
    Outcome Run(const char* threads) {
        fs::remove_all(Out());
        fs::create_directories(Out());
        WriteAll(Out() / "big.bin", "earlier");
        Env env{{"LD_PRELOAD", QARV_FAULT_SHIM_PATH},
                {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
                {"QARV_FAULT_OP", GetParam().op},
                {"QARV_FAULT_PATTERN", GetParam().pattern},
                {"QARV_FAULT_NTH", std::to_string(GetParam().nth)},
                {"QARV_FAULT_TIMES", "1"},
                {"QARV_FAULT_ERRNO", "EIO"}};
        if (GetParam().offset >= 0) env["QARV_FAULT_OFFSET"] = std::to_string(GetParam().offset);
        const RunResult result = Extract(env, {}, {"-j", threads});
        Outcome outcome{result.ExitCode, result.Err, {}};
        for (const std::string& name : OutNames()) outcome.files[name] = ReadText(Out() / name);
        return outcome;
    }
};

TEST_P(ExtractOneFault, EndsAsWithOneThread) {
    const Outcome one = Run("1");
    EXPECT_EQ(one.exitCode, 1) << one.err;
    EXPECT_NE(one.err, "");
    const Outcome eight = Run("8");
    EXPECT_EQ(eight.exitCode, one.exitCode) << eight.err;
    EXPECT_EQ(eight.err, one.err);
    EXPECT_EQ(eight.files, one.files);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ExtractOneFault,
    ::testing::Values(OneFaultCase{"FirstWriteOfBig", "write", ".big.bin.qarv-", 1},
                      OneFaultCase{"ThirdWriteOfBig", "write", ".big.bin.qarv-", 3},
                      OneFaultCase{"WriteOfSmall", "write", ".small.txt.qarv-", 1},
                      OneFaultCase{"ReadInsideBig", "read", "setup.1", 1, 1 << 20},
                      OneFaultCase{"CreatingBig", "open", ".big.bin.qarv-", 1},
                      OneFaultCase{"CreatingSmall", "open", ".small.txt.qarv-", 1},
                      OneFaultCase{"ClosingBig", "close", ".big.bin.qarv-", 1},
                      OneFaultCase{"ClosingSmall", "close", ".small.txt.qarv-", 1},
                      OneFaultCase{"RenamingBig", "rename", ".big.bin.qarv-", 1},
                      OneFaultCase{"RenamingSmall", "rename", ".small.txt.qarv-", 1},
                      OneFaultCase{"DatingBig", "date", ".big.bin.qarv-", 1},
                      OneFaultCase{"DatingSmall", "date", ".small.txt.qarv-", 1}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// Into a folder found empty, a member is made under its own name, not a
// work name: a fault in it must still leave nothing of it, with one thread
// or eight alike.
struct FreshFaultCase {
    const char* name;
    const char* op;
    int nth;
};

void PrintTo(const FreshFaultCase& c, std::ostream* out) { *out << c.name; }

class ExtractFreshFault : public ExtractFaults, public ::testing::WithParamInterface<FreshFaultCase> {
protected:
    RunResult Run(const char* threads, Env faults) {
        fs::remove_all(Out());
        fs::create_directories(Out());
        faults["LD_PRELOAD"] = QARV_FAULT_SHIM_PATH;
        faults["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
        faults["QARV_FAULT_PATTERN"] = "big.bin";
        faults["QARV_FAULT_TIMES"] = "1";
        return Extract(faults, {}, {"-j", threads});
    }
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const std::string& name : OutNames()) files[name] = ReadText(Out() / name);
        return files;
    }
};

TEST_P(ExtractFreshFault, LeavesNothingOfTheMemberAsWithOneThread) {
    const Env faults{{"QARV_FAULT_OP", GetParam().op},
                     {"QARV_FAULT_NTH", std::to_string(GetParam().nth)},
                     {"QARV_FAULT_ERRNO", "EIO"}};
    const RunResult one = Run("1", faults);
    EXPECT_EQ(one.ExitCode, 1) << one.Err;
    EXPECT_NE(one.Err.find("big.bin"), std::string::npos) << one.Err;
    const std::map<std::string, std::string> oneFiles = Files();
    EXPECT_EQ(oneFiles, (std::map<std::string, std::string>{{"small.txt", "small"}}));
    const RunResult eight = Run("8", faults);
    EXPECT_EQ(eight.ExitCode, one.ExitCode) << eight.Err;
    EXPECT_EQ(eight.Err, one.Err);
    EXPECT_EQ(Files(), oneFiles);
}

INSTANTIATE_TEST_SUITE_P(Calls, ExtractFreshFault,
                         ::testing::Values(FreshFaultCase{"FirstWrite", "write", 1}, FreshFaultCase{"ThirdWrite", "write", 3},
                                           FreshFaultCase{"Creating", "open", 1}, FreshFaultCase{"Closing", "close", 1},
                                           FreshFaultCase{"Dating", "date", 1}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

// Stopped mid-member, the file made under its own name goes with the process.
TEST_F(ExtractFreshFault, AnInterruptRemovesTheMembersFile) {
    for (const char* threads : {"1", "3"}) {
        const RunResult result =
            Run(threads, {{"QARV_FAULT_OP", "write"}, {"QARV_FAULT_NTH", "3"}, {"QARV_FAULT_SIGNAL", std::to_string(SIGTERM)}});
        EXPECT_EQ(result.Signal, SIGTERM) << threads << ": " << result.ExitCode << " " << result.Err;
        EXPECT_FALSE(fs::exists(Out() / "big.bin")) << threads;
        for (const std::string& name : OutNames()) EXPECT_EQ(name.find(".qarv-"), std::string::npos) << name;
    }
}

TEST_F(ExtractFaults, DiskFullNamesTheFileAndTheSystemsReason) {
    const RunResult result = Extract({{"LD_PRELOAD", QARV_FAULT_SHIM_PATH},
                                    {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
                                    {"QARV_FAULT_OP", "write"},
                                    {"QARV_FAULT_PATTERN", ".qarv-"},
                                    {"QARV_FAULT_NTH", "2"},
                                    {"QARV_FAULT_ERRNO", "ENOSPC"}});
    EXPECT_NE(result.Err.find("Could not write the file " + (Out() / "big.bin").string() + ": No space left on device"),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(result.Err.find("does not match"), std::string::npos) << result.Err;
}

TEST_F(ExtractFaults, InterruptedReadsAreRetried) {
    const RunResult result = Extract({{"LD_PRELOAD", QARV_FAULT_SHIM_PATH},
                                    {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
                                    {"QARV_FAULT_OP", "read"},
                                    {"QARV_FAULT_PATTERN", "setup.1"},
                                    {"QARV_FAULT_NTH", "3"},
                                    {"QARV_FAULT_TIMES", "2"},
                                    {"QARV_FAULT_ERRNO", "EINTR"}});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(ReadText(Out() / "big.bin"), Big());
    EXPECT_EQ(OutNames(), (std::vector<std::string>{"big.bin", "small.txt"}));
}

struct SignalCase {
    const char* name;
    int signal;
    const char* threads;  // members decoded side by side
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class ExtractInterrupted : public ExtractFaults, public ::testing::WithParamInterface<SignalCase> {};

// The shim raises the signal at the third write of the member's temporary
// file: the process is stopped mid-member, as by a user at that moment (with
// several threads, on whichever is writing then).
TEST_P(ExtractInterrupted, EndsByTheSignalAndRemovesTheTemporaryFile) {
    const int sig = GetParam().signal;
    const RunResult result = Extract({{"LD_PRELOAD", QARV_FAULT_SHIM_PATH},
                                    {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
                                    {"QARV_FAULT_OP", "write"},
                                    {"QARV_FAULT_PATTERN", ".qarv-"},
                                    {"QARV_FAULT_NTH", "3"},
                                    {"QARV_FAULT_TIMES", "1"},
                                    {"QARV_FAULT_SIGNAL", std::to_string(sig)}},
                                     {}, {"-j", GetParam().threads});
    ASSERT_NE(result.Signal, 0) << result.ExitCode << " " << result.Err;
    EXPECT_EQ(result.Signal, sig);
    ExpectNothingPartial();
}

INSTANTIATE_TEST_SUITE_P(Signals, ExtractInterrupted,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, "1"}, SignalCase{"SIGTERM", SIGTERM, "1"},
                                           SignalCase{"SIGHUP", SIGHUP, "1"}, SignalCase{"SIGINT_3Threads", SIGINT, "3"},
                                           SignalCase{"SIGTERM_3Threads", SIGTERM, "3"}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

struct StraceCase {
    const char* name;
    std::vector<std::string> options;  // placed before the program; "{archive}" stands for volume 1
    const char* cause;
};

void PrintTo(const StraceCase& c, std::ostream* out) { *out << c.name; }

class ExtractStraceFaults : public ExtractFaults, public ::testing::WithParamInterface<StraceCase> {};

TEST_P(ExtractStraceFaults, FailureIsNamedAndLeavesNothingPartial) {
    if (!Works({"strace", "-o", "/dev/null", "true"})) GTEST_SKIP() << "strace is missing or may not trace here";
    std::vector<std::string> prefix{"strace", "-f", "-o", "/dev/null"};
    for (const std::string& option : GetParam().options)
        prefix.push_back(option == "{archive}" ? Archive() : option);
    const RunResult result = Extract({{"ASAN_OPTIONS", "detect_leaks=0"}}, prefix);
    ASSERT_NE(result.ExitCode, -1) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    EXPECT_NE(result.Err.find(GetParam().cause), std::string::npos) << result.Err;
    ExpectNothingPartial();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractStraceFaults,
    ::testing::Values(StraceCase{"ReadErrorInVolume1", {"-P", "{archive}", "-e", "inject=read,pread64:error=EIO:when=3"},
                                 "setup.1: Input/output error"},
                      StraceCase{"RenameAcrossDevices", {"-e", "inject=rename:error=EXDEV"},
                                 "big.bin: Invalid cross-device link"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// A signal that arrives while a member's temporary file is being created:
// strace delivers it at the exclusive open itself, found in a first traced
// run, so the file exists before any handler could run. It must still be
// removed: creating and registering it for clean-up are one step. One
// thread, so that the traced opens come in the same order in both runs.
TEST_F(ExtractFaults, InterruptAtTheTemporaryFilesCreationLeavesNoFile) {
    if (!Works({"strace", "-o", "/dev/null", "true"})) GTEST_SKIP() << "strace is missing or may not trace here";
    const fs::path trace = Dir / "trace";
    const std::vector<std::string> oneThread{"-j", "1"};
    ASSERT_EQ(Extract({{"ASAN_OPTIONS", "detect_leaks=0"}}, {"strace", "-o", trace.string(), "-e", "trace=openat"}, oneThread).ExitCode, 0);
    int opens = 0;
    int creation = 0;
    std::istringstream lines(ReadText(trace));
    for (std::string line; std::getline(lines, line) && creation == 0;) {
        if (!line.starts_with("openat(")) continue;
        ++opens;
        if (line.find(".qarv-") != std::string::npos && line.find("O_EXCL") != std::string::npos) creation = opens;
    }
    ASSERT_NE(creation, 0) << ReadText(trace);
    WriteAll(Out() / "big.bin", "earlier");
    const RunResult result =
        Extract({{"ASAN_OPTIONS", "detect_leaks=0"}},
                {"strace", "-o", "/dev/null", "-e", "trace=openat", "-e",
                 "inject=openat:signal=SIGTERM:when=" + std::to_string(creation)},
                oneThread);
    EXPECT_EQ(result.Signal, SIGTERM) << result.ExitCode << " " << result.Err;
    ExpectNothingPartial();
}

// `test` answers "would extract succeed?": a member whose stored date has
// no DOS form (before 1980 or after 2099, as other writers store it) fails
// both with one message; one at the edges of the form passes both.
TEST(MemberDates, TestAndExtractAgree) {
    struct Case {
        const char* Name;
        double Date;  // days since 1899-12-30
        bool Extracts;
    };
    const Case cases[] = {
        {"1970, the POSIX epoch", 25569.0, false},
        {"the format's day zero", 0.0, false},
        {"2100", 73051.5, false},
        {"1980-01-01 noon", 29221.5, true},
        {"2099-12-31 noon", 73050.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScratchDir dir;
        QarvArchiveWriter writer;
        writer.AddMemory("DATED.TXT", std::vector<std::uint8_t>(100, 'x'), c.Date);
        writer.Write((dir.Path() / "setup.1").string());
        const std::string archive = (dir.Path() / "setup.1").string();
        const RunResult test = RunProgram({.Args = {QARV_TOOL_PATH, "test", "-q", archive}});
        const RunResult extract =
            RunProgram({.Args = {QARV_TOOL_PATH, "extract", "-q", archive, "-d", (dir.Path() / "out").string()}});
        EXPECT_EQ(test.ExitCode, c.Extracts ? 0 : 1) << test.Err;
        EXPECT_EQ(extract.ExitCode, test.ExitCode) << extract.Err;
        EXPECT_EQ(test.Err, c.Extracts ? "" : "qarv: DATED.TXT: Cannot set the date of the file just extracted.\n");
        EXPECT_EQ(extract.Err, test.Err);
    }
}

// A stored name with control characters (other writers store them) never
// reaches the terminal raw: list, test and extract show them as \xNN.
TEST(HostileNames, ControlCharactersAreShownEscaped) {
    ScratchDir dir;
    QarvArchiveWriter writer;
    writer.AddMemory("bell\x07\x1b[2J.txt", std::vector<std::uint8_t>(10, 'x'), 45000.5);
    writer.Write((dir.Path() / "setup.1").string());
    const std::string archive = (dir.Path() / "setup.1").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{QARV_TOOL_PATH, "list", archive}, std::vector<std::string>{QARV_TOOL_PATH, "test", archive},
          std::vector<std::string>{QARV_TOOL_PATH, "extract", archive, "-d", (dir.Path() / "out").string()}}) {
        const RunResult run = RunProgram({.Args = args});
        EXPECT_EQ(run.ExitCode, 0) << args[1] << ": " << run.Err;
        EXPECT_NE(run.Out.find("bell\\x07\\x1B[2J.txt"), std::string::npos) << args[1] << ": " << run.Out;
        for (const char c : run.Out + run.Err) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 32) << args[1];
    }
}

// A target folder that cannot be made is named once, with the reason.
TEST_F(ExtractFaults, AnUncreatableFolderIsNamedOnce) {
    WriteAll(Dir / "plain", "a file where a folder is wanted");
    const std::string folder = (Dir / "plain" / "sub").string();
    const RunResult result = RunProgram({.Args = {kTool, "extract", "-q", Archive(), "-d", folder}});
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    EXPECT_EQ(result.Err, "qarv: cannot create the folder " + folder + ": Not a directory\n");
}

// Members whose names differ in letter case alone, all asked for with
// --all-case-twins (by default only the first is, as by the loader): each
// under its own name where the file system tells them apart; where it does
// not (a tmpfs with case folding, where the kernel offers one), the later
// one is named and skipped, with status 1, and the first stays as written.
class CaseTwins : public ScratchTest {
protected:
    void SetUp() override {
        QarvArchiveWriter writer;
        for (const char* name : {"INSTALL.EXE", "a.txt", "A.txt", "readme"})
            writer.AddMemory(name, std::vector<std::uint8_t>(name, name + std::strlen(name)), 45000.5);
        writer.Write((Dir / "setup.1").string());
    }
    std::vector<std::string> ExtractArgs(const fs::path& out) const {
        return {QARV_TOOL_PATH, "extract", "-q", "--all-case-twins", (Dir / "setup.1").string(), "-d", out.string()};
    }
};

TEST_F(CaseTwins, AreBothWrittenWhereTheFileSystemTellsThemApart) {
    const RunResult result = RunProgram({.Args = ExtractArgs(Dir / "out")});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(Listing(Dir / "out"), (std::vector<std::string>{"A.txt", "INSTALL.EXE", "a.txt", "readme"}));
    EXPECT_EQ(ReadText(Dir / "out" / "A.txt"), "A.txt");
    EXPECT_EQ(ReadText(Dir / "out" / "a.txt"), "a.txt");
}

// Where no case-folding file system can be mounted, a link A.txt -> a.txt
// plays one: both names lead to the first file written.
TEST_F(CaseTwins, TheLaterIsSkippedWhenItsNameLeadsToTheFirst) {
    fs::create_directories(Dir / "out");
    fs::create_symlink("a.txt", Dir / "out" / "A.txt");
    const RunResult result = RunProgram({.Args = ExtractArgs(Dir / "out")});
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    EXPECT_EQ(result.Err, "qarv: A.txt: skipped: this file system does not tell A.txt from a.txt, written before it\n");
    EXPECT_EQ(ReadText(Dir / "out" / "a.txt"), "a.txt");
}

TEST_F(CaseTwins, TheLaterIsNamedAndSkippedWhereItCannot) {
    const fs::path out = Dir / "out";
    fs::create_directories(out);
    const std::string mount = "mount -t tmpfs -o casefold=utf8-12.1.0 none \"$1\" && mkdir \"$1/d\" && chattr +F \"$1/d\"";
    if (!Works({"unshare", "-m", "--propagation", "private", "sh", "-c", mount, "sh", out.string()}))
        GTEST_SKIP() << "no case-folding file system here";
    std::string command = mount + " && ";
    for (const std::string& arg : ExtractArgs(out / "d")) command += ShellQuote(arg) + " ";
    command += "; status=$?; cat \"$1/d/a.txt\" > \"$2/first\"; ls -A \"$1/d\" > \"$2/listing\"; exit $status";
    const RunResult result = RunProgram({.Args = {"unshare", "-m", "--propagation", "private", "sh", "-c", command,
                                                  "sh", out.string(), Dir.string()}});
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    EXPECT_EQ(result.Err, "qarv: A.txt: skipped: this file system does not tell A.txt from a.txt, written before it\n");
    EXPECT_EQ(ReadText(Dir / "first"), "a.txt");
    EXPECT_EQ(ReadText(Dir / "listing"), "INSTALL.EXE\na.txt\nreadme\n");
}

// A real full disk: a 1 MiB tmpfs over the target folder in a private mount
// namespace, where the system allows one.
TEST_F(ExtractFaults, RealFullDiskInAPrivateTmpfs) {
    if (!Works({"unshare", "-m", "--propagation", "private", "sh", "-c",
                "mount -t tmpfs -o size=64k none \"$0\"", Out().string()}))
        GTEST_SKIP() << "no private mount namespace here";
    std::string command = "mount -t tmpfs -o size=1m none \"$1\" && printf earlier > \"$1/big.bin\" && ";
    for (const std::string& arg : ExtractArgs()) command += ShellQuote(arg) + " ";
    command += "; status=$?; cat \"$1/big.bin\" > \"$2/big.after\"; ls -A \"$1\" > \"$2/listing\"; exit $status";
    const RunResult result = RunProgram({.Args = {"unshare", "-m", "--propagation", "private", "sh", "-c", command, "sh",
                                                  Out().string(), Dir.string()},
                                         .Env = {{"ASAN_OPTIONS", "detect_leaks=0"}}});
    ASSERT_NE(result.ExitCode, -1) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    EXPECT_NE(result.Err.find("big.bin: No space left on device"), std::string::npos) << result.Err;
    EXPECT_EQ(ReadText(Dir / "big.after"), "earlier");
    EXPECT_EQ(ReadText(Dir / "listing").find(".qarv-"), std::string::npos) << ReadText(Dir / "listing");
}

}  // namespace
}  // namespace qarv::test
