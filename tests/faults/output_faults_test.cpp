// qarv create --sfx, encode and decode meeting a full disk, a failed sync,
// close or move, a refused creation and a read error, injected by the
// LD_PRELOAD shim (fault_shim.c). Each output is written under a temporary
// name and moved over its target only when complete, so every case must end
// with status 1, name the file and the system's reason, and leave the
// earlier output byte for byte with nothing beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace qarv::test {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// The shim's settings for one injected failure, with what a sanitized tool
// needs to run under it: the shim has no instrumentation, so the sanitizer
// runtime need not come first.
Env ShimFault(Env settings) {
    settings["LD_PRELOAD"] = QARV_FAULT_SHIM_PATH;
    settings["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
    return settings;
}

enum class Command { Sfx, Encode, Decode };

struct OutputCase {
    const char* Name;
    Command Run;
    Env Fault;
    const char* Message;  // "{in}" and "{out}" stand for the command's input and output
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.Name; }

class OutputFiles : public ScratchTest {
protected:
    void SetUp() override {
        fs::create_directories(Root / "in");
        fs::create_directories(Root / "out");
        // Random bytes hardly compress: the program spans more than one of the stream's 256 KiB writes.
        std::mt19937 rng(11);
        std::string payload(400'000, '\0');
        for (char& c : payload) c = static_cast<char>(rng());
        payload.replace(0, 2, "#!");  // a script, which a Linux setup may start
        WriteAll(In(Command::Encode), payload);
        WriteStandInLinuxLoader(Root / "loader");
        const RunResult encoded = RunProgram({.Args = Arguments(Command::Encode, In(Command::Decode))});
        ASSERT_EQ(encoded.ExitCode, 0) << encoded.Err;
        for (const Command command : {Command::Sfx, Command::Encode, Command::Decode})
            WriteAll(Out(command), Earlier(command));
    }

    fs::path In(Command command) const { return Root / "in" / (command == Command::Decode ? "payload.qsk" : "payload.bin"); }
    fs::path Out(Command command) const {
        switch (command) {
            case Command::Sfx: return Root / "out" / "product.run";
            case Command::Encode: return Root / "out" / "payload.qsk";
            case Command::Decode: return Root / "out" / "payload.bin";
        }
        return {};
    }
    std::string Earlier(Command command) const { return "the earlier " + Out(command).filename().string(); }

    std::vector<std::string> Arguments(Command command, const fs::path& out) const {
        switch (command) {
            case Command::Sfx:
                return {kTool, "create", "-q", "--sfx", (Root / "loader").string(), "-o", out.string(),
                        In(command).string()};
            case Command::Encode: return {kTool, "encode", In(command).string(), out.string()};
            case Command::Decode: return {kTool, "decode", In(command).string(), out.string()};
        }
        return {};
    }

    std::string Expected(const OutputCase& c) const {
        std::string message = c.Message;
        for (const auto& [mark, path] : {std::pair{std::string("{in}"), In(c.Run)}, std::pair{std::string("{out}"), Out(c.Run)}})
            if (const auto at = message.find(mark); at != std::string::npos) message.replace(at, mark.size(), path.string());
        return "qarv: " + message + "\n";
    }

    static constexpr const char* kTool = QARV_TOOL_PATH;
    const fs::path& Root = Dir;
};

class OutputFaults : public OutputFiles, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputFaults, FailureIsNamedAndLeavesTheEarlierOutputWhole) {
    const OutputCase& c = GetParam();
    const RunResult result = RunProgram({.Args = Arguments(c.Run, Out(c.Run)), .Env = ShimFault(c.Fault)});
    EXPECT_EQ(result.ExitCode, 1) << result.Err << " signal " << result.Signal;
    EXPECT_EQ(result.Err, Expected(c));
    for (const Command command : {Command::Sfx, Command::Encode, Command::Decode})
        EXPECT_EQ(ReadText(Out(command)), Earlier(command)) << Out(command);
    EXPECT_EQ(Listing(Root / "out"), (std::vector<std::string>{"payload.bin", "payload.qsk", "product.run"}));
}

// Every output's temporary file, and nothing else, carries ".qarv-".
Env Fault(const char* op, const char* error, const char* pattern = ".qarv-", const char* nth = "1") {
    return {{"QARV_FAULT_OP", op}, {"QARV_FAULT_PATTERN", pattern}, {"QARV_FAULT_NTH", nth}, {"QARV_FAULT_ERRNO", error}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFaults,
    ::testing::Values(
        OutputCase{"SfxDiskFullMidProgram", Command::Sfx, Fault("write", "ENOSPC", ".qarv-", "2"),
                   "Cannot write {out}: No space left on device"},
        OutputCase{"SfxSyncFails", Command::Sfx, Fault("fsync", "EIO"), "Cannot write {out}: Input/output error"},
        OutputCase{"SfxCloseFails", Command::Sfx, Fault("close", "EIO"), "Cannot write {out}: Input/output error"},
        OutputCase{"SfxMoveFails", Command::Sfx, Fault("rename", "EROFS"),
                   "Cannot replace {out}: Read-only file system"},
        OutputCase{"SfxCreationRefused", Command::Sfx, Fault("open", "EACCES"),
                   "Cannot create {out}: Permission denied"},
        OutputCase{"EncodeDiskFull", Command::Encode, Fault("write", "ENOSPC"),
                   "cannot write {out}: No space left on device"},
        OutputCase{"EncodeCloseFails", Command::Encode, Fault("close", "EDQUOT"),
                   "cannot write {out}: Disk quota exceeded"},
        OutputCase{"DecodeReadError", Command::Decode, Fault("read", "EIO", "payload.qsk"),
                   "cannot read {in}: Input/output error"},
        OutputCase{"DecodeMoveFails", Command::Decode, Fault("rename", "EROFS"),
                   "cannot replace {out}: Read-only file system"},
        OutputCase{"DecodeCreationRefused", Command::Decode, Fault("open", "EACCES"),
                   "cannot open {out}: Permission denied"}),
    [](const auto& testParam) { return std::string(testParam.param.Name); });

// The input named again as the output, directly or through a link: refused
// before anything is created, the file left whole.
enum class OutputName { TheInput, ADotPath, ASymbolicLink, AHardLink };

struct SameFileCase {
    const char* Name;
    Command Run;
    OutputName Named;
};

void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.Name; }

class SameFileAsOutput : public OutputFiles, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(SameFileAsOutput, IsRefusedAndTheFileStaysWhole) {
    const SameFileCase& c = GetParam();
    const fs::path in = In(c.Run);
    const std::string before = ReadText(in);
    fs::path out = in;
    switch (c.Named) {
        case OutputName::TheInput: break;
        case OutputName::ADotPath: out = in.parent_path() / "." / in.filename(); break;
        case OutputName::ASymbolicLink:
            out = Root / "out" / "link";
            fs::create_symlink(in, out);
            break;
        case OutputName::AHardLink:
            out = Root / "out" / "hardlink";
            fs::create_hard_link(in, out);
            break;
    }
    // The link the other way round: the input named through it.
    const bool inputThroughLink = c.Named == OutputName::ASymbolicLink;
    const std::vector<std::string> args =
        inputThroughLink ? std::vector<std::string>{kTool, c.Run == Command::Encode ? "encode" : "decode", out.string(),
                                                    in.string()}
                         : Arguments(c.Run, out);
    const RunResult result = RunProgram({.Args = args});
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    const std::string named = inputThroughLink ? in.string() : out.string();
    EXPECT_EQ(result.Err, "qarv: " + named + ": the output is the input file itself; name another output\n");
    EXPECT_EQ(ReadText(in), before);
    for (const fs::path& folder : {Root / "in", Root / "out"})
        for (const std::string& name : Listing(folder)) EXPECT_EQ(name.find(".qarv-"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameFileAsOutput,
    ::testing::Values(SameFileCase{"EncodeOverItsInput", Command::Encode, OutputName::TheInput},
                      SameFileCase{"DecodeOverItsInput", Command::Decode, OutputName::TheInput},
                      SameFileCase{"DecodeThroughADotPath", Command::Decode, OutputName::ADotPath},
                      SameFileCase{"EncodeFromALinkToItsOutput", Command::Encode, OutputName::ASymbolicLink},
                      SameFileCase{"DecodeOverAHardLink", Command::Decode, OutputName::AHardLink}),
    [](const auto& testParam) { return std::string(testParam.param.Name); });

// A real full disk: a 1 MiB tmpfs over the output folder in a private mount
// namespace, where the system allows one, holding the earlier program and filler.
TEST_F(OutputFiles, SfxOnARealFullDiskKeepsTheEarlierProgram) {
    const fs::path out = Out(Command::Sfx).parent_path();
    if (!Works({"unshare", "-m", "--propagation", "private", "sh", "-c", "mount -t tmpfs -o size=64k none \"$0\"",
                out.string()}))
        GTEST_SKIP() << "no private mount namespace here";
    std::string command =
        "mount -t tmpfs -o size=1m none \"$1\" && printf 'the earlier product.run' > \"$1/product.run\" && "
        "head -c 950000 /dev/zero > \"$1/filler\" && ";
    for (const std::string& arg : Arguments(Command::Sfx, Out(Command::Sfx))) command += ShellQuote(arg) + " ";
    command += "; status=$?; cat \"$1/product.run\" > \"$2/after\"; ls -A \"$1\" > \"$2/listing\"; exit $status";
    const RunResult result = RunProgram({.Args = {"unshare", "-m", "--propagation", "private", "sh", "-c", command,
                                                  "sh", out.string(), Root.string()},
                                         .Env = {{"ASAN_OPTIONS", "detect_leaks=0"}}});
    EXPECT_EQ(result.ExitCode, 1) << result.Err << " signal " << result.Signal;
    EXPECT_NE(result.Err.find(": No space left on device\n"), std::string::npos) << result.Err;
    EXPECT_EQ(ReadText(Root / "after"), "the earlier product.run");
    EXPECT_EQ(ReadText(Root / "listing"), "filler\nproduct.run\n");
}

// Interrupted while it writes: the earlier output stays and no temporary file is left.
TEST_F(OutputFiles, InterruptedDecodeLeavesTheEarlierOutput) {
    const RunResult result = RunProgram({.Args = Arguments(Command::Decode, Out(Command::Decode)),
                                         .Env = ShimFault({{"QARV_FAULT_OP", "write"},
                                                           {"QARV_FAULT_PATTERN", ".qarv-"},
                                                           {"QARV_FAULT_TIMES", "1"},
                                                           {"QARV_FAULT_SIGNAL", "15"}})});
    EXPECT_EQ(result.Signal, 15) << result.ExitCode << " " << result.Err;
    EXPECT_EQ(ReadText(Out(Command::Decode)), Earlier(Command::Decode));
    EXPECT_EQ(Listing(Root / "out"), (std::vector<std::string>{"payload.bin", "payload.qsk", "product.run"}));
}

}  // namespace
}  // namespace qarv::test
