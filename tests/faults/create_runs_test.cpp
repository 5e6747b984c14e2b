// qarv create meeting what a user's files and other runs bring: names that a
// system the members go to cannot create, refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace qarv::test {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

constexpr const char* kTool = QARV_TOOL_PATH;

class CreateRuns : public ScratchTest {
protected:
    RunResult Create(std::vector<std::string> args) const {
        args.insert(args.begin(), {kTool, "create", "-q"});
        return RunProgram({.Args = args, .WorkingDir = Dir});
    }
};

// A file of this name in a folder that is archived whole: refused with the
// reason (status 1, no archive), or accepted.
struct NameCase {
    const char* Name;
    std::string File;   // its name on this system; "dir/file" for a folder level
    bool ForLinux;      // --sfx with a Linux loader instead of volumes
    std::string Refusal;  // what follows "cannot store "; empty: accepted
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.Name; }

class CreateNames : public CreateRuns, public ::testing::WithParamInterface<NameCase> {};

const std::string kWindowsCharacters = "Windows cannot create a name that holds any of <>:\"/\\|?*";
const std::string kDevice =
    "Windows reserves that name for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9), with or without an extension";
const std::string kTrailing = "Windows cannot create a name that ends in a dot or a space";
const std::string kSeparator = "a file or folder name cannot hold '\\': it separates the folders of a stored name";

TEST_P(CreateNames, AreRefusedForTheSystemsTheyGoTo) {
    const NameCase& c = GetParam();
    WriteAll(Dir / "payload" / "fine.txt", "#!fine");
    WriteAll(Dir / "payload" / c.File, "x");
    WriteStandInLinuxLoader(Dir / "loader");
    const RunResult run = c.ForLinux ? Create({"--sfx", "./loader", "-o", "product.run", "--installer",
                                               "payload/fine.txt", "payload"})
                                     : Create({"-o", "setup.1", "payload"});
    if (c.Refusal.empty()) {
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return;
    }
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_EQ(run.Err, "qarv: cannot store " + c.Refusal + "\n");
    EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"loader", "payload"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateNames,
    ::testing::Values(
        NameCase{"Star", "st*ar?.txt", false, "st*ar?.txt: " + kWindowsCharacters},
        NameCase{"Angles", "a<b>.txt", false, "a<b>.txt: " + kWindowsCharacters},
        NameCase{"Colon", "c:d.txt", false, "c:d.txt: " + kWindowsCharacters},
        NameCase{"Quote", "say \"hi\".txt", false, "say \"hi\".txt: " + kWindowsCharacters},
        NameCase{"Pipe", "a|b", false, "a|b: " + kWindowsCharacters},
        NameCase{"FolderWithAStar", "we*rd/inside.txt", false, "we*rd\\inside.txt: " + kWindowsCharacters},
        NameCase{"ControlCharacter", "bell\x07.txt", false,
                 "bell\\x07.txt: Windows cannot create a name that holds a control character"},
        NameCase{"Con", "CON", false, "CON: " + kDevice},
        NameCase{"NulWithExtension", "nul.txt", false, "nul.txt: " + kDevice},
        NameCase{"Com1", "com1.log", false, "com1.log: " + kDevice},
        NameCase{"Lpt9BeforeASpace", "LPT9 .txt", false, "LPT9 .txt: " + kDevice},
        NameCase{"TrailingDot", "name.", false, "name.: " + kTrailing},
        NameCase{"TrailingSpace", "name ", false, "name : " + kTrailing},
        NameCase{"FolderWithTrailingDot", "dir./inside.txt", false, "dir.\\inside.txt: " + kTrailing},
        NameCase{"BackslashInALinuxName", "a\\b.txt", false, "a\\b.txt: " + kSeparator},
        NameCase{"BackslashInALinuxFolder", "a\\b/c.txt", false, "a\\b: " + kSeparator},
        NameCase{"BackslashForLinux", "a\\b.txt", true, "a\\b.txt: " + kSeparator},
        NameCase{"StarForLinux", "st*ar?.txt", true, ""},
        NameCase{"ConForLinux", "CON", true, ""},
        NameCase{"TrailingDotForLinux", "name.", true, ""},
        NameCase{"NotADevice", "console.txt", false, ""},
        NameCase{"Com0IsNoDevice", "com0", false, ""}),
    [](const auto& testParam) { return std::string(testParam.param.Name); });

// Two runs on one output: the first is slowed in its final moves by strace
// (each rename waits), the second starts once the first holds its lock. The
// second must fail at once, naming the output, and the first's archive,
// whole and unmixed, must be what is left.
TEST_F(CreateRuns, ASecondRunFailsWhileTheFirstWrites) {
    if (!Works({"strace", "-o", "/dev/null", "true"})) GTEST_SKIP() << "strace is missing or may not trace here";
    WriteAll(Dir / "first" / "first.txt", "#!" + std::string(100000, 'f'));
    WriteAll(Dir / "second" / "second.txt", "#!second");
    fs::create_directories(Dir / "out");
    const std::string tool = ShellQuote(kTool);
    const std::string script =
        "strace -f -o /dev/null -e inject=rename:delay_enter=1000000 " + tool +
        " create -q -o out/setup.1 first & first=$!\n"
        "for i in $(seq 1 1000); do [ -e out/setup.1.lock ] && break; sleep 0.01; done\n" +
        tool + " create -q -o out/setup.1 second 2> second.err; echo $? > second.status\n"
        "wait $first; echo $? > first.status\n";
    const RunResult run = RunProgram({.Args = {"sh", "-c", script}, .WorkingDir = Dir, .Env = {{"ASAN_OPTIONS", "detect_leaks=0"}}});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadText(Dir / "first.status"), "0\n");
    EXPECT_EQ(ReadText(Dir / "second.status"), "1\n");
    EXPECT_EQ(ReadText(Dir / "second.err"),
              "qarv: out/setup.1: another run is writing it now (it holds out/setup.1.lock); try again when it has "
              "finished\n");
    EXPECT_EQ(Listing(Dir / "out"), (std::vector<std::string>{"setup.1"}));
    const RunResult list = RunProgram({.Args = {kTool, "list", (Dir / "out" / "setup.1").string()}});
    EXPECT_NE(list.Out.find("first.txt"), std::string::npos) << list.Out;
    EXPECT_EQ(list.Out.find("second.txt"), std::string::npos) << list.Out;
}

// A file over the format's 2 GiB is refused from its size when it is
// listed: a read of it fails (the shim), so any read of its data before the
// refusal would show as a read error instead. (Without --no-file-version its
// headers are read for a version, which is no read of its data.)
TEST_F(CreateRuns, AFileOverTheSizeLimitIsRefusedBeforeItIsRead) {
    WriteAll(Dir / "in" / "small.txt", "small");
    fs::resize_file(Dir / "in" / "small.txt", 0);
    { std::ofstream(Dir / "in" / "huge.bin"); }
    fs::resize_file(Dir / "in" / "huge.bin", std::uintmax_t{1} << 31);  // sparse: no disk space taken
    const RunResult run = RunProgram({.Args = {kTool, "create", "-q", "--no-file-version", "-o", "setup.1", "in"},
                                      .WorkingDir = Dir,
                                      .Env = {{"LD_PRELOAD", QARV_FAULT_SHIM_PATH},
                                              {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
                                              {"QARV_FAULT_OP", "read"},
                                              {"QARV_FAULT_PATTERN", "huge.bin"},
                                              {"QARV_FAULT_ERRNO", "EIO"}}});
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_EQ(run.Err, "qarv: The size of huge.bin exceeds 2147483647 bytes, the most a member can hold\n");
    EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"in"}));
}

// A run of the same output that was killed (SIGKILL, raised by the shim at
// a chosen call) leaves its work files: the next run removes them, each
// named; an earlier volume moved aside whose own name is empty is kept and
// named, as it may be the only copy. Files that only look alike (a user's
// backups, another output's work files, names that are not whole) are kept.
struct LeftoverCase {
    const char* Name;
    std::vector<std::string> Output;      // the arguments that name the output
    Env Kill;                             // the shim's settings that end the first run
    std::vector<std::string> NearMisses;  // kept by both runs
    std::vector<std::string> Named;       // the second run's messages, random parts masked, sorted
    std::vector<std::string> Left;        // what is there afterwards besides the near misses, masked, sorted
};

void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.Name; }

class CreateLeftovers : public CreateRuns, public ::testing::WithParamInterface<LeftoverCase> {};

// The random part of a work name, which a test cannot know.
std::string Masked(const std::string& text) {
    static const std::regex kRandomPart(R"(\.qarv-(old-)?[a-z0-9]{6})");
    return std::regex_replace(text, kRandomPart, ".qarv-$1XXXXXX");
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_P(CreateLeftovers, AreRemovedAndNamedAndNothingElse) {
    const LeftoverCase& c = GetParam();
    std::minstd_rand noise(5);
    std::string bytes(5000, '\0');  // three volumes of 2K: it hardly compresses
    for (char& b : bytes) b = static_cast<char>(noise());
    bytes.replace(0, 2, "#!");  // a script: the medium's first member is a program
    WriteAll(Dir / "in" / "a.bin", bytes);
    WriteStandInLinuxLoader(Dir / "loader");
    for (int n = 1; n <= 5; ++n) WriteAll(Dir / ("setup." + std::to_string(n)), "earlier volume " + std::to_string(n));
    for (const std::string& name : c.NearMisses) WriteAll(Dir / name, "not a leftover");
    std::vector<std::string> args = {kTool, "create", "-q"};
    args.insert(args.end(), c.Output.begin(), c.Output.end());
    args.push_back("in");
    Env kill = c.Kill;
    kill.insert({{"LD_PRELOAD", QARV_FAULT_SHIM_PATH},
                 {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
                 {"QARV_FAULT_PATTERN", ".qarv-"},
                 {"QARV_FAULT_SIGNAL", "9"}});
    ASSERT_EQ(RunProgram({.Args = args, .WorkingDir = Dir, .Env = kill}).Signal, SIGKILL);

    const RunResult run = RunProgram({.Args = args, .WorkingDir = Dir});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(SortedLines(Masked(run.Err)), c.Named) << run.Err;
    std::vector<std::string> expected = c.Left;
    expected.insert(expected.end(), c.NearMisses.begin(), c.NearMisses.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> left = Listing(Dir);
    for (std::string& name : left)
        if (std::find(c.NearMisses.begin(), c.NearMisses.end(), name) == c.NearMisses.end()) name = Masked(name);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
}

std::string Removed(const std::string& name) { return "qarv: removed " + name + ", left by an earlier run that was stopped"; }

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateLeftovers,
    ::testing::Values(
        // Killed while the new volumes are moved in: volume 1 is in, its
        // earlier form aside beside it; the other earlier ones are aside alone.
        LeftoverCase{"Volumes",
                     {"-o", "setup.1", "--volume-size", "2K"},
                     {{"QARV_FAULT_OP", "rename"}, {"QARV_FAULT_NTH", "2"}},
                     {"setup.1.old", "setup.1.old2", "setup.2.part", "setup.1.part1", "setup.1.qarv-k3x9qa",
                      ".other.1.qarv-k3x9qa", ".setup.1.qarv-K3X9QA", ".setup.1.qarv-k3x9q", ".setup.1.qarv-k3x9qa.txt",
                      ".setup.1.qarv-new-k3x9qa", ".setup.qarv-k3x9qa", ".setup.1.qarv-old-k3x9qa~"},
                     {Removed(".setup.1.qarv-old-XXXXXX"), Removed(".setup.2.qarv-XXXXXX"),
                      Removed(".setup.3.qarv-XXXXXX"),
                      "qarv: warning: kept .setup.2.qarv-old-XXXXXX, left by an earlier run that was stopped: it may "
                      "be the only copy of setup.2",
                      "qarv: warning: kept .setup.3.qarv-old-XXXXXX, left by an earlier run that was stopped: it may "
                      "be the only copy of setup.3",
                      "qarv: warning: kept .setup.4.qarv-old-XXXXXX, left by an earlier run that was stopped: it may "
                      "be the only copy of setup.4",
                      "qarv: warning: kept .setup.5.qarv-old-XXXXXX, left by an earlier run that was stopped: it may "
                      "be the only copy of setup.5"},
                     {".setup.2.qarv-old-XXXXXX", ".setup.3.qarv-old-XXXXXX", ".setup.4.qarv-old-XXXXXX",
                      ".setup.5.qarv-old-XXXXXX", "in", "loader", "setup.1", "setup.2", "setup.3"}},
        // Killed while the program is written.
        LeftoverCase{"SingleFile",
                     {"--sfx", "./loader", "-o", "product.run"},
                     {{"QARV_FAULT_OP", "write"}, {"QARV_FAULT_NTH", "2"}},
                     {"product.run.part", "product.run.old", ".product.run.qarv-K3X9QA", ".product.run.qarv-k3x9q",
                      ".other.run.qarv-k3x9qa", ".product.run.1.qarv-k3x9qa", ".product.qarv-k3x9qa"},
                     {Removed(".product.run.qarv-XXXXXX")},
                     {"in", "loader", "product.run", "setup.1", "setup.2", "setup.3", "setup.4", "setup.5"}}),
    [](const auto& testParam) { return std::string(testParam.param.Name); });

// Two runs on outputs whose names share more than their first 64
// characters: the first is stopped (the shim raises SIGSTOP) at its first
// write, the second runs whole meanwhile, then the first goes on. Neither
// may take the other's work file for its own leftover.
TEST_F(CreateRuns, RunsOnOutputsWithALongSharedPrefixLeaveEachOtherAlone) {
    WriteAll(Dir / "in" / "a.txt", "#!a");
    WriteStandInLinuxLoader(Dir / "loader");
    const std::string shared(70, 'p');
    const std::string first = shared + "-aarch64.run", second = shared + "-x86_64.run";
    const std::string tool = ShellQuote(kTool);
    const std::string script =
        "env LD_PRELOAD=" + ShellQuote(QARV_FAULT_SHIM_PATH) +
        " QARV_FAULT_OP=write QARV_FAULT_PATTERN=.qarv- QARV_FAULT_TIMES=1 QARV_FAULT_SIGNAL=19 " + tool +
        " create -q --sfx ./loader -o " + first + " in 2> first.err & first=$!\n"
        "for i in $(seq 1 1000); do grep -q '^State:.*T' /proc/$first/status && break; sleep 0.01; done\n" +
        tool + " create -q --sfx ./loader -o " + second + " in 2> second.err; echo $? > second.status\n"
        "kill -CONT $first; wait $first; echo $? > first.status\n";
    const RunResult run = RunProgram({.Args = {"sh", "-c", script},
                                      .WorkingDir = Dir,
                                      .Env = {{"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}}});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadText(Dir / "first.status"), "0\n") << ReadText(Dir / "first.err");
    EXPECT_EQ(ReadText(Dir / "second.status"), "0\n") << ReadText(Dir / "second.err");
    EXPECT_EQ(ReadText(Dir / "first.err") + ReadText(Dir / "second.err"), "");
    EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"first.err", "first.status", "in", "loader", first, second,
                                                      "second.err", "second.status"}));
}

// A lock file that a killed run left (nobody holds it) does not stop the next run.
TEST_F(CreateRuns, AnUnheldLockFileIsTakenOver) {
    WriteAll(Dir / "in" / "a.txt", "#!a");
    WriteAll(Dir / "setup.1.lock", "");
    const RunResult run = Create({"-o", "setup.1", "in"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"in", "setup.1"}));
}

}  // namespace
}  // namespace qarv::test
