// qarv create --sfx and the other commands on its output, run as a user runs
// them: which loader goes in front, what the program holds, and that a
// failure leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "archive/embedded_archive.hpp"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings and zero bytes as they are, which the comparisons of whole
// programs need. A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spill(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the data has been
    // handed to the system before a command is run on the file.
    std::ofstream(path, std::ios::binary) << data;
}

// The smallest program the locator accepts: an ELF64 header alone.
std::string TinyElf() {
    std::string image(64, '\0');
    // The literal is split because E is a hex digit and would otherwise become part of the \x7F
    // escape. Seven bytes replace seven, so the image stays 64 bytes long.
    image.replace(0, 7, std::string("\x7F" "ELF\x02\x01\x01", 7));
    return image;
}

struct ToolRun {
    // Stays at -1 when the command did not end by itself, for instance after a signal, so it never
    // equals an expected code.
    int ExitCode = -1;
    std::string Err;
};

class SfxTool : public ::testing::Test {
public:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Root = fs::temp_directory_path() / (std::string("qarv-sfx-") + info->name());
        // Clears what an interrupted earlier run may have left under the same test name.
        fs::remove_all(Root);
        Spill(Root / "payload" / "INSTALL.EXE", std::string(5000, 'i') + "installer");
        Spill(Root / "payload" / "DATA.BIN", std::string(3000, 'd'));
        fs::create_directories(Root / "loaders");
        fs::create_directories(Root / "out");
    }
    void TearDown() override { fs::remove_all(Root); }

    // qarv with the given arguments, in Root, with QARV_LOADER_DIR set to Root/loaders.
    ToolRun Qarv(const std::string& arguments) {
        // The paths are quoted for the shell, but the arguments are inserted as they are, so a
        // caller must quote any that contain spaces. The output files land in Root because of the
        // cd.
        const std::string command = "cd '" + Root.string() + "' && QARV_LOADER_DIR='" + (Root / "loaders").string() +
                                    "' '" QARV_TOOL_PATH "' " + arguments + " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        ToolRun run;
        // std::system returns a wait status, not the exit code, which has to be taken out with
        // these macros.
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Err = Slurp(Root / "err.txt");
        fs::remove(Root / "out.txt");
        fs::remove(Root / "err.txt");
        return run;
    }

    // Files in Root/out other than `keep`: temporaries that a run left behind.
    std::vector<std::string> Leftovers(const std::string& keep) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root / "out"))
            if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path Root;
};

TEST_F(SfxTool, WritesTheLoaderImageThenAnArchiveThatEveryCommandReads) {
    // The loader as found by name; a signature after its image is left out.
    const std::string loader = TinyElf();
    Spill(Root / "loaders" / "setup-linux", loader + "appended signature");

    const ToolRun create = Qarv("create --sfx linux -o out/product.run -q --installer payload/INSTALL.EXE payload/DATA.BIN");
    ASSERT_EQ(create.ExitCode, 0) << create.Err;

    const fs::path product = Root / "out" / "product.run";
    const std::string bytes = Slurp(product);
    EXPECT_EQ(bytes.substr(0, loader.size()), loader);
    // The archive must start at 64, the length of the header alone. Had the 18 bytes of the
    // signature been copied as well, it would start at 82.
    EXPECT_EQ(qarv::FindEmbeddedArchive(product.string()), static_cast<std::int64_t>(loader.size()));
    EXPECT_NE(fs::status(product).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(Leftovers("product.run").empty());

    EXPECT_EQ(Qarv("list out/product.run").ExitCode, 0);
    EXPECT_EQ(Qarv("test out/product.run").ExitCode, 0);
    const ToolRun extract = Qarv("extract out/product.run -q -d unpacked");
    ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
    for (const char* name : {"INSTALL.EXE", "DATA.BIN"})
        EXPECT_EQ(Slurp(Root / "unpacked" / name), Slurp(Root / "payload" / name)) << name;
}

TEST_F(SfxTool, FailuresLeaveAnEarlierProgramAsItWasAndNoTemporaries) {
    Spill(Root / "loaders" / "not-a-program", "just text, no program headers");
    Spill(Root / "out" / "product.run", "the earlier product");
    struct Case {
        const char* Name;
        const char* Arguments;
        int ExitCode;
        const char* Message;
    };
    // The last case also names a file that is no program, yet expects code 2 and a message about
    // --sfx. The clash of options must therefore be reported before the loader is examined.
    const Case cases[] = {
        {"no such loader", "--sfx loaders/missing", 1, "cannot find the loader loaders/missing"},
        {"not a program", "--sfx loaders/not-a-program", 1, "is not a loader program"},
        {"volumes", "--sfx loaders/not-a-program --volume-size 1M", 2, "--sfx"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Qarv(std::string("create ") + c.Arguments + " -o out/product.run payload/DATA.BIN");
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Name << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Name << ": " << run.Err;
        // The output name already holds a file, so a command that opened it for writing before
        // checking the loader would have emptied it.
        EXPECT_EQ(Slurp(Root / "out" / "product.run"), "the earlier product") << c.Name;
        EXPECT_TRUE(Leftovers("product.run").empty()) << c.Name;
    }
}

TEST_F(SfxTool, TheRealLoaderFindsItsArchive) {
    const ToolRun create = Qarv("create --sfx '" QARV_LOADER_PATH "' -o out/setup-alone -q payload/INSTALL.EXE");
    // The expected offset is the loader's full file size, so the real loader must be copied whole,
    // with nothing after its image left out. The path is quoted in the arguments because the
    // helper does not do it.
    ASSERT_EQ(create.ExitCode, 0) << create.Err;
    EXPECT_EQ(qarv::FindEmbeddedArchive((Root / "out" / "setup-alone").string()),
              static_cast<std::int64_t>(fs::file_size(QARV_LOADER_PATH)));
}

}  // namespace
