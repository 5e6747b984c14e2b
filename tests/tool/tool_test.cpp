// qarv create / list / extract, run as a user runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

struct RunResult {
    int ExitCode = -1;
    std::string Out, Err;
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spill(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string RandomText(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng() % 7 == 0 ? rng() : 'a' + rng() % 3);
    return s;
}

// Next to incompressible: each byte costs 9/8 of a byte.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("qarv-tool-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }

    RunResult Run(const std::vector<std::string>& args) {
        std::string command = "cd " + Quote(Dir.string()) + " && " + Quote(QARV_TOOL_PATH);
        for (const auto& arg : args) command.append(" ").append(Quote(arg));
        command.append(" >").append(Quote((Dir / ".out").string()));
        command.append(" 2>").append(Quote((Dir / ".err").string()));
        const int status = std::system(command.c_str());
        RunResult result;
        // A POSIX wait status: the exit code sits in bits 8 to 15 when the program exited.
        result.ExitCode = (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1;
        result.Out = Slurp(Dir / ".out");
        result.Err = Slurp(Dir / ".err");
        fs::remove(Dir / ".out");
        fs::remove(Dir / ".err");
        return result;
    }

    // A medium's tree: nested folders, empty files, a file of several MiB, names with spaces.
    void MakeTree() {
        Files = {
            {"tree/readme.txt", "read me\r\n"},
            {"tree/empty.dat", ""},
            {"tree/big data/large file.bin", RandomBytes(5 << 20, 1)},
            {"tree/big data/nested/deeper/notes one.txt", RandomText(10000, 2)},
            {"tree/big data/nested/zero", ""},
            {"tree/b/c.txt", "c"},
        };
        for (const auto& [path, data] : Files) Spill(Dir / path, data);
        Spill(Dir / "install.exe", "MZ installer");
    }

    std::vector<std::string> Listing(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir;
    std::vector<std::pair<std::string, std::string>> Files;
};

TEST_F(Tool, CreateListExtractRoundTrip) {
    MakeTree();
    fs::create_directories(Dir / "media");
    const RunResult create = Run({"create", "-o", "media/setup.1", "--volume-size", "1M", "--installer", "install.exe",
                                  "--file-version", "3.1.4", "tree"});
    ASSERT_EQ(create.ExitCode, 0) << create.Err;
    // About 5.6 MiB of compressed data in volumes of 1 MiB.
    EXPECT_EQ(Listing(Dir / "media"), (std::vector<std::string>{"setup.1", "setup.2", "setup.3", "setup.4", "setup.5", "setup.6"}));
    for (int v = 1; v <= 5; ++v) EXPECT_EQ(fs::file_size(Dir / "media" / ("setup." + std::to_string(v))), 1u << 20);

    const RunResult list = Run({"list", "media/setup.1"});
    ASSERT_EQ(list.ExitCode, 0) << list.Err;
    // The installer first, then the tree in name order with '\' between parts.
    const std::vector<std::string> stored = {"install.exe", "b\\c.txt", "big data\\large file.bin",
                                             "big data\\nested\\deeper\\notes one.txt", "big data\\nested\\zero",
                                             "empty.dat", "readme.txt"};
    std::size_t at = 0;
    for (const auto& name : stored) {
        const std::size_t found = list.Out.find("\n" + name + " ", at);
        EXPECT_NE(found, std::string::npos) << name << " in order in\n" << list.Out;
        if (found != std::string::npos) at = found;
    }
    EXPECT_NE(list.Out.find("3.1.4"), std::string::npos);
    EXPECT_NE(list.Out.find(" 1-1\n"), std::string::npos);
    EXPECT_NE(list.Out.find("\n7 files"), std::string::npos) << list.Out;

    const RunResult extract = Run({"extract", "media/setup.3", "-d", "out dir"});
    ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
    // Extraction is flat: every member lands under its last name part.
    EXPECT_EQ(Listing(Dir / "out dir"), (std::vector<std::string>{"c.txt", "empty.dat", "install.exe", "large file.bin",
                                                                 "notes one.txt", "readme.txt", "zero"}));
    for (const auto& [path, data] : Files)
        EXPECT_EQ(Slurp(Dir / "out dir" / fs::path(path).filename()), data) << path;
    EXPECT_EQ(Slurp(Dir / "out dir" / "install.exe"), "MZ installer");
}

TEST_F(Tool, ExtractChosenNamesAndOverwritePolicy) {
    MakeTree();
    ASSERT_EQ(Run({"create", "-o", "a.1", "tree/readme.txt", "tree/b"}).ExitCode, 0);
    fs::create_directories(Dir / "x");
    Spill(Dir / "x" / "readme.txt", "changed");

    RunResult r = Run({"extract", "a.1", "-d", "x", "--overwrite", "never", "README.TXT", "c.txt"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Slurp(Dir / "x" / "readme.txt"), "changed");
    EXPECT_EQ(Slurp(Dir / "x" / "c.txt"), "c");

    r = Run({"extract", "a.1", "-d", "x", "--overwrite", "always", "readme.txt"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Slurp(Dir / "x" / "readme.txt"), "read me\r\n");

    r = Run({"extract", "a.1", "-d", "x", "not-there.txt"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: The following file was not found in the archive: not-there.txt\n");
}

TEST_F(Tool, UsageErrorsExit2) {
    MakeTree();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"create", "tree"},                                        // no -o
        {"create", "-o", "a.1", "--volume-size", "12Q", "tree"},   // no such size
        {"create", "-o", "a.1", "--volume-size", "0", "tree"},
        {"create", "-o", "a.1", "--volume-size", "999999999999G", "tree"},
        {"extract", "a.1", "--overwrite", "sometimes"},
        {"list"},
        {"frobnicate"},
    };
    for (const auto& args : cases) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 2) << (args.empty() ? "" : args[0]) << " " << r.Err;
    }
    EXPECT_FALSE(fs::exists(Dir / "a.1"));
}

TEST_F(Tool, FailuresExit1AndLeaveNothingBehind) {
    MakeTree();
    RunResult r = Run({"create", "-o", "a.1", "tree", "missing.txt"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: cannot find missing.txt\n");

    // 5 MiB in volumes of 20K would need far more than 255 volumes: refused part-way.
    r = Run({"create", "-o", "a.1", "--volume-size", "20K", "tree"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("more than 255 volumes"), std::string::npos) << r.Err;

    r = Run({"create", "-o", "a.1", "--volume-size", "2G", "tree"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: The volume size 2147483648 is too large: a volume holds at most 2147483647 bytes\n");

    Spill(Dir / "long" / std::string(104, 'n'), "x");
    r = Run({"create", "-o", "a.1", "long"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("at most 103 fit"), std::string::npos) << r.Err;

    r = Run({"list", "nothing.1"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("Could not open the compressed file"), std::string::npos) << r.Err;

    EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"install.exe", "long", "tree"}));
}

TEST_F(Tool, WarnsWhenMembersShareAFileName) {
    Spill(Dir / "t" / "one" / "Same.txt", "1");
    Spill(Dir / "t" / "two" / "same.TXT", "2");
    const RunResult r = Run({"create", "-o", "a.1", "t"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Err.find("warning: one\\Same.txt and two\\same.TXT both extract as same.TXT"), std::string::npos) << r.Err;
}

TEST_F(Tool, EarlierVolumesInTheTreeAreLeftOut) {
    Spill(Dir / "m" / "setup.exe", "installer");
    ASSERT_EQ(Run({"create", "-o", "m/setup.1", "m"}).ExitCode, 0);
    const RunResult again = Run({"create", "-o", "m/setup.1", "m"});
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    const RunResult list = Run({"list", "m/setup.1"});
    EXPECT_NE(list.Out.find("\n1 file "), std::string::npos) << list.Out;
}

}  // namespace
