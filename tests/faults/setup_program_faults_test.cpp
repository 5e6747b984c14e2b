// Files that are named as an archive but are not a whole one: a single-file
// setup cut short (a download that stopped) or broken, and a file that is no
// archive at all. The loader must say its own file is damaged, never fall
// back to another product's setup.1 lying beside it, and `qarv list`, `test`
// and `extract` must give the same verdict, naming the file as given.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "support/files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace qarv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTool = QARV_TOOL_PATH;
constexpr const char* kLoader = QARV_LOADER_PATH;
const std::string kDamaged = "This setup program is damaged or incomplete; download or copy it again";

// An installer that leaves a mark in the medium's folder when it is started.
std::string MarkingInstaller(const std::string& mark) { return "#!/bin/sh\necho started > \"$1/" + mark + "\"\n"; }

class SetupProgramFaults : public ScratchTest {
protected:
    void SetUp() override {
        WriteAll(Dir / "ours" / "install.sh", MarkingInstaller("ours-started"));
        WriteAll(Dir / "ours" / "data.bin", std::string(20000, 'd'));
        WriteAll(Dir / "theirs" / "install.sh", MarkingInstaller("theirs-started"));
        fs::create_directories(Downloads());
        ASSERT_EQ(Qarv({"create", "-q", "--sfx", kLoader, "-o", Product().string(), "--installer",
                        (Dir / "ours" / "install.sh").string(), (Dir / "ours" / "data.bin").string()})
                      .ExitCode,
                  0);
        // Another product's medium in the same folder, as in a Downloads folder.
        ASSERT_EQ(Qarv({"create", "-q", "-o", (Downloads() / "setup.1").string(),
                        (Dir / "theirs" / "install.sh").string()})
                      .ExitCode,
                  0);
        fs::permissions(Product(), fs::perms::owner_all, fs::perm_options::add);
    }

    fs::path Downloads() const { return Dir / "Downloads"; }
    fs::path Product() const { return Downloads() / "product.run"; }
    static RunResult Qarv(std::vector<std::string> args) {
        args.insert(args.begin(), kTool);
        return RunProgram({.Args = args});
    }
    // list, test or extract (into Dir/out) of the file named.
    RunResult Read(const std::string& command, const std::string& named) const {
        if (command == "extract") return Qarv({command, named, "-d", (Dir / "out").string()});
        return Qarv({command, named});
    }
    // The loader in the terminal, started in the Downloads folder.
    RunResult Loader() const {
        return RunProgram({.Args = {Product().string()}, .WorkingDir = Downloads(),
                           .Env = {{"DISPLAY", ""}, {"TMPDIR", Dir.string()}, {"ASAN_OPTIONS", "detect_leaks=0"}}});
    }
};

struct DamageCase {
    const char* Name;
    std::function<void(Bytes&, std::size_t archiveStart)> Damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.Name; }

class DamagedSetupProgram : public SetupProgramFaults, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedSetupProgram, IsReportedAndNothingIsStarted) {
    Bytes bytes = ReadAll(Product());
    GetParam().Damage(bytes, static_cast<std::size_t>(fs::file_size(kLoader)));
    WriteAll(Product(), bytes);
    fs::permissions(Product(), fs::perms::owner_all, fs::perm_options::add);

    const RunResult loader = Loader();
    EXPECT_EQ(loader.ExitCode, 1) << loader.Err;
    EXPECT_EQ(loader.Err, "Setup: LOADER: " + kDamaged + ".\n");
    EXPECT_FALSE(fs::exists(Downloads() / "theirs-started"));
    EXPECT_FALSE(fs::exists(Downloads() / "ours-started"));

    for (const char* command : {"list", "test", "extract"}) {
        const RunResult run = Read(command, Product().string());
        EXPECT_EQ(run.ExitCode, 1) << command;
        EXPECT_EQ(run.Err, "qarv: " + Product().string() + ": " + kDamaged + "\n") << command;
    }
    EXPECT_FALSE(fs::exists(Dir / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSetupProgram,
    ::testing::Values(DamageCase{"CutWithinTheRecordCount", [](Bytes& b, std::size_t at) { b.resize(at + 3); }},
                      DamageCase{"CutAFewBytesIntoItsArchive", [](Bytes& b, std::size_t at) { b.resize(at + 40); }},
                      DamageCase{"CutWithinTheLastMember", [](Bytes& b, std::size_t) { b.resize(b.size() - 100); }},
                      DamageCase{"SecondRecordBroken",
                                 [](Bytes& b, std::size_t at) { b[at + 5 + 164 + 140] = 0; }}),  // FirstVolume 0
    [](const auto& testParam) { return std::string(testParam.param.Name); });

// The loader alone still finds the medium's setup.1 beside it: only a file
// that carries an archive is judged by it.
TEST_F(SetupProgramFaults, ALoaderWithoutAnArchiveStillUsesTheMediumBesideIt) {
    fs::copy_file(kLoader, Product(), fs::copy_options::overwrite_existing);
    const RunResult loader = Loader();
    EXPECT_EQ(loader.ExitCode, 0) << loader.Err;
    for (int i = 0; i < 100 && !fs::exists(Downloads() / "theirs-started"); ++i) (void)RunProgram({.Args = {"sleep", "0.05"}});
    EXPECT_TRUE(fs::exists(Downloads() / "theirs-started"));
}

// Files that are no archive: named as given, never by a component's property text.
TEST_F(SetupProgramFaults, AFileThatIsNoArchiveIsNamedAsSuch) {
    WriteAll(Dir / "notes.txt", "just some notes, long enough to hold a directory's first record, or so it seems");
    WriteAll(Dir / "image.1", std::string(4, '\xFF') + std::string(400, 'x'));
    struct Case {
        std::string Named;
        std::string Message;
    };
    const Case cases[] = {
        {(Dir / "notes.txt").string(), (Dir / "notes.txt").string() + ": not an archive"},
        {(Dir / "image.1").string(), (Dir / "image.1").string() + ": not an archive"},
        {(Dir / "image.3").string(), (Dir / "image.3").string() + ": not an archive"},
        {(Dir / "missing.1").string(), (Dir / "missing.1").string() + ": No such file or directory"},
        {(Dir / "missing.2").string(),
         (Dir / "missing.2").string() + ": cannot open its volume 1, " + (Dir / "missing.1").string() +
             ": No such file or directory"},
    };
    for (const Case& c : cases)
        for (const char* command : {"list", "test", "extract"}) {
            const RunResult run = Read(command, c.Named);
            EXPECT_EQ(run.ExitCode, 1) << command << " " << c.Named;
            EXPECT_EQ(run.Err, "qarv: " + c.Message + "\n") << command;
        }
    EXPECT_FALSE(fs::exists(Dir / "out"));
}

}  // namespace
}  // namespace qarv::test
