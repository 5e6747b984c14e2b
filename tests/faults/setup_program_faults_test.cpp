// Files that are named as an archive but are not a whole one: a single-file
// setup cut short (a download that stopped) or broken, and a file that is no
// archive at all. The loader must say its own file is damaged, never fall
// back to another product's setup.1 lying beside it, and `qarv list`, `test`
// and `extract` must give the same verdict, naming the file as given.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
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
// The blocks a medium's loader knows a volume's bytes by.
constexpr std::size_t kBlock = 64 * 1024;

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
    // The product replaced by `bytes`: the loader calls itself damaged and
    // starts neither installer.
    void ExpectTheLoaderRefuses(const Bytes& bytes) const {
        WriteAll(Product(), bytes);
        fs::permissions(Product(), fs::perms::owner_all, fs::perm_options::add);
        const RunResult loader = Loader();
        EXPECT_EQ(loader.ExitCode, 1) << loader.Err;
        EXPECT_EQ(loader.Err, "LOADER: " + kDamaged + ".\n");
        EXPECT_FALSE(fs::exists(Downloads() / "theirs-started"));
        EXPECT_FALSE(fs::exists(Downloads() / "ours-started"));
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
    ExpectTheLoaderRefuses(bytes);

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
                      DamageCase{"CutAtItsImageEnd", [](Bytes& b, std::size_t at) { b.resize(at); }},
                      DamageCase{"SecondRecordBroken",
                                 [](Bytes& b, std::size_t at) { b[at + 5 + 164 + 140] = 0; }},  // FirstVolume 0
                      // The archive is one block, its digest the file's last 32 bytes.
                      DamageCase{"ItsLastArchiveByteChanged", [](Bytes& b, std::size_t) { b[b.size() - 33] ^= 1; }},
                      DamageCase{"ItsBlockListChanged", [](Bytes& b, std::size_t) { b[b.size() - 1] ^= 1; }},
                      DamageCase{"ItsBlockListCut", [](Bytes& b, std::size_t) { b.resize(b.size() - 1); }}),
    [](const auto& testParam) { return std::string(testParam.param.Name); });

// Cut inside its image's last bytes (section headers the system does not
// need to start it): the loader still knows its archive from its own
// record and refuses, never taking the setup.1 beside it.
TEST_F(SetupProgramFaults, CutInsideItsImageStartsNothing) {
    Bytes bytes = ReadAll(Product());
    bytes.resize(static_cast<std::size_t>(fs::file_size(kLoader)) - 200);
    ExpectTheLoaderRefuses(bytes);
}

// A medium of volumes made with its loader (create --loader): it runs as
// made; a volume swapped for another archive's, changed, missing or one
// too many is named, nothing starts and nothing is left in the temporary
// folder; qarv test names the same files.
TEST_F(SetupProgramFaults, ABoundMediumRunsOnlyAsMade) {
    const fs::path medium = Dir / "medium";
    fs::create_directories(medium);
    Bytes noise(300000);
    std::uint32_t x = 1;
    for (auto& byte : noise) byte = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    WriteAll(Dir / "ours" / "noise.bin", noise);
    ASSERT_EQ(Qarv({"create", "-q", "--loader", kLoader, "--volume-size", "128K", "-o", (medium / "setup.1").string(),
                    "--installer", (Dir / "ours" / "install.sh").string(), (Dir / "ours" / "noise.bin").string()})
                  .ExitCode,
              0);
    ASSERT_TRUE(fs::exists(medium / "setup"));
    ASSERT_TRUE(fs::exists(medium / "setup.3"));
    ASSERT_FALSE(fs::exists(medium / "setup.4"));
    const Bytes volume1 = ReadAll(medium / "setup.1"), volume2 = ReadAll(medium / "setup.2"),
                volume3 = ReadAll(medium / "setup.3"), loader = ReadAll(medium / "setup");
    ASSERT_EQ(volume1.size(), 2 * kBlock) << "two whole blocks; setup.3 ends in a partial one";
    ASSERT_EQ(volume2.size(), 2 * kBlock);
    ASSERT_GT(volume3.size(), kBlock);
    ASSERT_LT(volume3.size(), 2 * kBlock);
    // The block lists close the loader: two digests for each volume.
    const std::size_t lists = loader.size() - 6 * 32;
    const auto changeByte = [&](const char* name, const Bytes& volume, std::size_t at) {
        return [&medium, &volume, name, at] {
            Bytes changed = volume;
            changed[at] ^= 1;
            WriteAll(medium / name, changed);
        };
    };
    const auto changeLoader = [&](std::function<void(Bytes&)> change) {
        return [&medium, &loader, change] {
            Bytes changed = loader;
            change(changed);
            WriteAll(medium / "setup", changed);
        };
    };
    const std::string damaged = kDamaged, notSetup2 = "setup.2 does not belong to this setup program; copy the whole medium again";
    const fs::path temp = Dir / "temp";
    struct Case {
        const char* Name;
        std::function<void()> Change;
        std::string Message;  // empty: runs
        std::string TestMessage;
    };
    const Case cases[] = {
        {"as made", nullptr, "", ""},
        {"setup.1 swapped", [&] { fs::copy_file(Downloads() / "setup.1", medium / "setup.1", fs::copy_options::overwrite_existing); },
         "setup.1 does not belong to this setup program; copy the whole medium again", "setup.1: not the size recorded"},
        // Each block is checked as it is read: the run ends there, naming
        // the volume; qarv test names it with the member it was reading.
        {"the directory's block of setup.1 changed", changeByte("setup.1", volume1, 5 + 10),
         "setup.1 does not belong to this setup program; copy the whole medium again",
         "setup.1 does not belong to this setup program"},
        {"the last block of setup.1 changed", changeByte("setup.1", volume1, volume1.size() - 1),
         "setup.1 does not belong to this setup program; copy the whole medium again",
         "setup.1 does not belong to this setup program"},
        {"the first byte of setup.2 changed", changeByte("setup.2", volume2, 0), notSetup2, notSetup2},
        {"a middle byte of setup.2 changed", changeByte("setup.2", volume2, kBlock + 1000), notSetup2, notSetup2},
        {"the last, partial block of setup.3 changed", changeByte("setup.3", volume3, volume3.size() - 1),
         "setup.3 does not belong to this setup program; copy the whole medium again",
         "setup.3 does not belong to this setup program"},
        // The lists are the loader's: one that is not as recorded is a
        // damaged setup program.
        {"its block lists cut", changeLoader([](Bytes& b) { b.resize(b.size() - 1); }), damaged,
         "its block digests are cut short"},
        {"setup.1's block list extended",
         changeLoader([&](Bytes& b) { b.insert(b.begin() + static_cast<std::ptrdiff_t>(lists + 64), 32, 0); }), damaged,
         "its block digests are not the ones recorded"},
        {"the block lists of setup.1 and setup.2 swapped",
         changeLoader([&](Bytes& b) {
             const auto first = b.begin() + static_cast<std::ptrdiff_t>(lists);
             std::swap_ranges(first, first + 64, first + 64);
         }),
         damaged, "its block digests are not the ones recorded"},
        {"setup.2 missing", [&] { fs::remove(medium / "setup.2"); }, "setup.2 is missing; copy the whole medium again",
         "setup.2: missing"},
        {"a setup.4 beside them", [&] { WriteAll(medium / "setup.4", volume2); },
         "setup.4 does not belong to this setup program; copy the whole medium again", "setup.4: a volume beyond the 3 recorded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAll(medium / "setup.1", volume1);
        WriteAll(medium / "setup.2", volume2);
        WriteAll(medium / "setup.3", volume3);
        WriteAll(medium / "setup", loader);
        fs::permissions(medium / "setup", fs::perms::owner_all, fs::perm_options::add);
        fs::remove(medium / "setup.4");
        fs::remove(medium / "ours-started");
        fs::remove_all(temp);
        fs::create_directories(temp);
        if (c.Change) c.Change();
        const RunResult run = RunProgram({.Args = {(medium / "setup").string()}, .WorkingDir = medium,
                                          .Env = {{"DISPLAY", ""}, {"TMPDIR", temp.string()}, {"ASAN_OPTIONS", "detect_leaks=0"}}});
        const RunResult test = Qarv({"test", "-q", (medium / "setup.1").string()});
        if (c.Message.empty()) {
            EXPECT_EQ(run.ExitCode, 0) << run.Err;
            EXPECT_TRUE(fs::exists(medium / "ours-started"));
            EXPECT_EQ(test.ExitCode, 0) << test.Err;
            continue;
        }
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Err.find("LOADER: " + c.Message + "."), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(medium / "ours-started"));
        EXPECT_TRUE(fs::is_empty(temp)) << "the private folder is removed";
        EXPECT_EQ(test.ExitCode, 1);
        EXPECT_NE(test.Err.find(c.TestMessage), std::string::npos) << test.Err;
    }
}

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
