// qarv create --sfx and the other commands on its output, run as a user runs
// them: which loader goes in front, what the program holds, and that a
// failure leaves nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/component/embedded_archive.hpp"
#include "archive/medium/loader_manifest.hpp"
#include "archive/component/medium_check.hpp"
#include "support/embedded_archive.hpp"
#include "platform/byte_source.hpp"
#include "support/elf_image.hpp"
#include "support/pe_builder.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"
#include "util/little_endian.hpp"
#include "image/elf_image.hpp"
#include "image/pe_checksum.hpp"

namespace qarv::test {
namespace {

namespace fs = std::filesystem;

// A Windows program with the version information of `company`, laid out on
// the alignments a linker gives it.
Bytes WindowsLoader(const std::u16string& company) {
    // The company name is what tells one such program from another: the tests look for it in the
    // output to learn whose version information was used.
    const VersionNode root = VersionRoot(FixedFileInfo(0x00010002, 0x00030004, 0x00010002, 0x00030004, 0x40004, 1, 0),
                                         {GroupNode(u"StringFileInfo", {GroupNode(u"040904E4", {TextNode(u"CompanyName", company)})}),
                                          GroupNode(u"VarFileInfo", {})});
    PeImage image = BuildPe(Encode(root));
    // Has to follow BuildPe, as it works out SizeOfImage from the virtual size in the section
    // header.
    AddLinkerHeaders(image);
    return image.Bytes;
}

class SfxTool : public ScratchTest {
public:
    void SetUp() override {
        WriteAll(Dir / "payload" / "INSTALL.EXE", "#!" + std::string(5000, 'i') + "installer");
        WriteAll(Dir / "payload" / "DATA.BIN", std::string(3000, 'd'));
        fs::create_directories(Dir / "loaders");
        fs::create_directories(Dir / "out");
    }

    // qarv with the given arguments, in Dir, with QARV_LOADER_DIR set to Dir/loaders.
    RunResult Qarv(std::vector<std::string> arguments) {
        // The tool itself becomes Args[0]. Since the program starts in Dir, the tests can pass
        // short relative paths, and messages that repeat those paths can be compared as fixed
        // text.
        arguments.insert(arguments.begin(), QARV_TOOL_PATH);
        return RunProgram({.Args = arguments, .WorkingDir = Dir, .Env = {{"QARV_LOADER_DIR", (Dir / "loaders").string()}}});
    }

    // Files in Dir/out other than `keep`: temporaries that a run left behind.
    std::vector<std::string> Leftovers(const std::string& keep) {
        std::vector<std::string> names;
        for (const std::string& name : Listing(Dir / "out"))
            if (name != keep) names.push_back(name);
        return names;
    }
};

TEST_F(SfxTool, WritesTheLoaderImageThenAnArchiveThatEveryCommandReads) {
    // The loader as found by name; a signature after its image is left out.
    const Bytes loader = MinimalElf();
    // The 18 bytes of text stand in for a signature. They lie behind the end of the ELF image, so
    // a loader copied up to its image end loses them.
    Bytes signedLoader = loader;
    const Bytes signature = Text("appended signature");
    signedLoader.insert(signedLoader.end(), signature.begin(), signature.end());
    WriteAll(Dir / "loaders" / "setup-linux", signedLoader);

    // The short name "linux" is resolved to setup-linux in the folder that QARV_LOADER_DIR names.
    const RunResult create = Qarv({"create", "--sfx", "linux", "-o", "out/product.run", "-q", "--installer",
                                   "payload/INSTALL.EXE", "payload/DATA.BIN"});
    // Stops the test here, because the checks below all read the product.
    ASSERT_EQ(create.ExitCode, 0) << create.Err;

    const fs::path product = Dir / "out" / "product.run";
    const Bytes bytes = ReadAll(product);
    ASSERT_GE(bytes.size(), loader.size());
    // The archive must start right where the bare loader ends. Had the appended text been kept,
    // the offset would be 18 higher.
    EXPECT_EQ(FindEmbeddedArchive(product.string()), static_cast<std::int64_t>(loader.size()));
    // The product has to be runnable as it is, so its owner's execute bit must be set.
    EXPECT_NE(fs::status(product).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(Leftovers("product.run").empty());

    EXPECT_EQ(Qarv({"list", "out/product.run"}).ExitCode, 0);
    EXPECT_EQ(Qarv({"test", "out/product.run"}).ExitCode, 0);
    const RunResult extract = Qarv({"extract", "out/product.run", "-q", "-d", "unpacked"});
    ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
    for (const char* name : {"INSTALL.EXE", "DATA.BIN"})
        EXPECT_EQ(ReadAll(Dir / "unpacked" / name), ReadAll(Dir / "payload" / name)) << name;
}

TEST_F(SfxTool, FailuresLeaveAnEarlierProgramAsItWasAndNoTemporaries) {
    WriteAll(Dir / "loaders" / "not-a-program", "just text, no program headers");
    WriteAll(Dir / "out" / "product.run", "the earlier product");
    struct Case {
        const char* Name;
        std::vector<std::string> Options;
        int ExitCode;
        const char* Message;
    };
    WriteAll(Dir / "loaders" / "setup-windows-x86_64.exe", WindowsLoader(u"Loader Co"));
    // Files from outside in hostile shapes: a loader whose section table runs
    // into its sections, an icon whose entries all name one image, a program
    // whose version resource is no version information.
    Bytes overlapping = WindowsLoader(u"Loader Co");
    PutLe32(overlapping, 0x40 + 4 + 20 + 60, 0x100);  // SizeOfHeaders
    WriteAll(Dir / "loaders" / "overlapping.exe", overlapping);
    Bytes sharedImages(6 + 16 * 1000 + 4096, 0);
    PutLe16(sharedImages, 2, 1);
    PutLe16(sharedImages, 4, 1000);
    for (std::size_t i = 0; i < 1000; ++i) {
        PutLe32(sharedImages, 6 + 16 * i + 8, 4096);
        PutLe32(sharedImages, 6 + 16 * i + 12, 6 + 16 * 1000);
    }
    WriteAll(Dir / "shared.ico", sharedImages);
    WriteAll(Dir / "garbage.exe", BuildPe(Bytes(100, 'A')).Bytes);
    // A .dll is a PE image that Windows never starts as a process.
    const PeImage library = BuildPe(Bytes(100, 'A'));
    Bytes libraryBytes = library.Bytes;
    PutLe16(libraryBytes, library.Layout.FileHeader + 18, 0x2022);  // a DLL's characteristics
    WriteAll(Dir / "payload" / "LIBRARY.DLL", libraryBytes);
    const Case cases[] = {
        {"no such loader", {"--sfx", "loaders/missing"}, 2, "cannot find the loader loaders/missing"},
        {"not a program", {"--sfx", "loaders/not-a-program"}, 2, "is not a loader program"},
        {"no version information", {"--sfx", "windows", "--version-info", "payload/DATA.BIN"}, 2,
         "qarv: --version-info: payload/DATA.BIN has no version information"},
        {"not an icon", {"--sfx", "windows", "--icon", "payload/DATA.BIN"}, 2,
         "qarv: --icon: payload/DATA.BIN is not an icon file (.ico)"},
        {"loader headers that do not add up", {"--sfx", "loaders/overlapping.exe"}, 2,
         "loaders/overlapping.exe is not a loader program: its section table reaches past SizeOfHeaders"},
        {"icon images that share bytes", {"--sfx", "windows", "--icon", "shared.ico"}, 2,
         "qarv: --icon: shared.ico is not an icon file (.ico)"},
        {"version information that is none", {"--sfx", "windows", "--version-info", "garbage.exe"}, 1,
         "qarv: --version-info: the version information of garbage.exe cannot be read"},
        {"icon for a Linux loader", {"--sfx", QARV_LOADER_PATH, "--icon", "payload/DATA.BIN"}, 2, "is no Windows loader"},
        {"both version sources", {"--sfx", "windows", "--version-info", "x", "--no-version-info"}, 2, "excludes"},
        {"volumes", {"--sfx", "loaders/not-a-program", "--volume-size", "1M"}, 2, "--sfx"},
        // A first member that the loader's system cannot start: refused here, not on the user's machine.
        {"no Windows installer", {"--sfx", "windows"}, 2,
         "qarv: --installer: the first member, DATA.BIN, is not a Windows program, and the loader "},
        {"a script for Windows", {"--sfx", "windows", "--installer", "payload/INSTALL.EXE"}, 2,
         "INSTALL.EXE, is not a Windows program"},
        {"a library for Windows", {"--sfx", "windows", "--installer", "payload/LIBRARY.DLL"}, 2,
         "LIBRARY.DLL, is not a Windows program"},
        {"no Linux installer", {"--sfx", QARV_LOADER_PATH}, 2,
         "DATA.BIN, is not a Linux program, and the loader " QARV_LOADER_PATH
         " would start it; --installer names the installer, which is stored first"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"create"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.insert(arguments.end(), {"-o", "out/product.run", "payload/DATA.BIN"});
        const RunResult run = Qarv(arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Name << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Name << ": " << run.Err;
        EXPECT_EQ(ReadText(Dir / "out" / "product.run"), "the earlier product") << c.Name;
        EXPECT_TRUE(Leftovers("product.run").empty()) << c.Name;
    }
}

// What a run writes is never packed by the next one made from the same
// folder: the program, or the volumes and the bound loader beside them.
TEST_F(SfxTool, AnEarlierOutputInsideTheSourceFolderIsLeftOut) {
    WriteAll(Dir / "loaders" / "setup-windows-x86_64.exe", WindowsLoader(u"Loader Co"));
    WriteAll(Dir / "payload" / "INSTALL.EXE", WindowsLoader(u"Product Co"));
    const std::vector<std::vector<std::string>> runs = {
        {"--sfx", "windows", "-o", "payload/product.exe"},
        {"--loader", "windows", "-o", "payload/setup.1"},
    };
    for (const std::vector<std::string>& options : runs) {
        fs::remove(Dir / "payload" / "product.exe");  // the first case's, a member of the second as any file
        for (int run = 0; run < 2; ++run) {
            std::vector<std::string> arguments = {"create", "-q", "--installer", "payload/INSTALL.EXE"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            arguments.push_back("payload");
            const RunResult result = Qarv(arguments);
            ASSERT_EQ(result.ExitCode, 0) << options[0] << ": " << result.Err;
        }
        // INSTALL.EXE and DATA.BIN, nothing of the earlier run.
        const RunResult listing = Qarv({"list", options.back()});
        ASSERT_EQ(listing.ExitCode, 0) << listing.Err;
        EXPECT_NE(listing.Out.find("\n2 files "), std::string::npos) << options[0] << ": " << listing.Out;
    }
}

// A Windows setup shows the product's identity: the installer's version
// information by default, another file's when given, the loader's own when
// asked; the archive still follows the image and every command reads it.
TEST_F(SfxTool, AWindowsSetupCarriesTheProductsVersionInformation) {
    // Three programs that differ in their company name: the loader, the installer and an unrelated
    // file. The name shown by verinfo then tells which one the product took its identity from.
    WriteAll(Dir / "loaders" / "setup-windows-x86_64.exe", WindowsLoader(u"Loader Co"));
    // Replaces the plain text installer from SetUp, which has no version information to pass on.
    WriteAll(Dir / "payload" / "INSTALL.EXE", WindowsLoader(u"Product Co"));
    WriteAll(Dir / "other.dll", WindowsLoader(u"Other Co"));
    // An installer whose version resource is no version information leaves the loader's, with a warning.
    WriteAll(Dir / "garbage" / "INSTALL.EXE", BuildPe(Bytes(100, 'A')).Bytes);
    // Installer and Warning have defaults, so a case names them only when it departs from the
    // usual installer and from silence on standard error.
    struct Case {
        std::vector<std::string> Options;
        const char* Company;
        const char* Installer = "payload/INSTALL.EXE";
        const char* Warning = "";
    };
    const Case cases[] = {
        {{}, "Product Co"},
        {{"--version-info", "other.dll"}, "Other Co"},
        {{"--no-version-info"}, "Loader Co"},
        {{}, "Loader Co", "garbage/INSTALL.EXE",
         "qarv: warning: the version information of garbage/INSTALL.EXE cannot be read; the program keeps the loader's\n"},
    };
    // The cases write to the same output, so from the second one on the tool also replaces an
    // existing program.
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"create", "-q", "--sfx", "windows", "-o", "out/product.exe"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.insert(arguments.end(), {"--installer", c.Installer, "payload/DATA.BIN"});
        const RunResult create = Qarv(arguments);
        ASSERT_EQ(create.ExitCode, 0) << c.Company << ": " << create.Err;
        // An exact comparison: with no warning expected, standard error must be empty.
        EXPECT_EQ(create.Err, c.Warning);
        const RunResult verinfo = Qarv({"verinfo", "out/product.exe"});
        // The line end is part of the search, so a longer company name that begins the same way
        // does not pass.
        EXPECT_NE(verinfo.Out.find(std::string("CompanyName: ") + c.Company + "\n"), std::string::npos)
            << c.Company << ": " << verinfo.Out;
        const fs::path product = Dir / "out" / "product.exe";
        platform::FileSource source(product.string());
        // Measured in the product and not in the loader, because new version information can
        // change the size of the image.
        const std::optional<std::uint64_t> imageEnd = ProgramImageEnd(source);
        ASSERT_TRUE(imageEnd.has_value());
        EXPECT_EQ(FindEmbeddedArchive(product.string()), static_cast<std::int64_t>(*imageEnd)) << c.Company;
        // The checksum field covers the whole program, the archive behind the image included.
        const Bytes bytes = ReadAll(product);
        const std::optional<std::size_t> field = PeChecksumField(bytes);
        ASSERT_TRUE(field.has_value());
        // The stored checksum is compared with one computed from the finished file. The field's
        // position is passed along because a PE checksum does not count its own field.
        EXPECT_EQ(Le32(&bytes[*field]), PeChecksum(bytes, *field)) << c.Company;
        EXPECT_EQ(Qarv({"test", "-q", "out/product.exe"}).ExitCode, 0) << c.Company;
        EXPECT_TRUE(Leftovers("product.exe").empty()) << c.Company;
    }
}

// create --loader: the volumes, and beside them the loader recording each
// one's size and SHA-256 (in a Windows loader's resources, with the product's
// identity); list names it; the usage errors are status 2 and write nothing.
TEST_F(SfxTool, ALoaderBesideTheVolumesRecordsThem) {
    WriteAll(Dir / "loaders" / "setup-linux", MinimalElf());
    WriteAll(Dir / "loaders" / "setup-windows-x86_64.exe", WindowsLoader(u"Loader Co"));
    // The installer is a program of the loader's system: a script, a PE image.
    WriteAll(Dir / "windows" / "INSTALL.EXE", WindowsLoader(u"Product Co"));
    struct Case {
        const char* Loader;
        const char* Written;  // beside volume 1
        const char* Installer;
    };
    for (const Case& c : {Case{"linux", "setup", "payload/INSTALL.EXE"}, Case{"windows", "setup.exe", "windows/INSTALL.EXE"}}) {
        SCOPED_TRACE(c.Loader);
        fs::remove_all(Dir / "out");
        fs::create_directories(Dir / "out");
        const RunResult create = Qarv({"create", "-q", "--loader", c.Loader, "--volume-size", "2K", "-o", "out/setup.1",
                                       "--installer", c.Installer, "payload/DATA.BIN"});
        ASSERT_EQ(create.ExitCode, 0) << create.Err;
        std::vector<std::string> volumes;
        for (int n = 1; fs::exists(Dir / "out" / ("setup." + std::to_string(n))); ++n)
            volumes.push_back((Dir / "out" / ("setup." + std::to_string(n))).string());
        ASSERT_FALSE(volumes.empty());
        const Bytes loader = ReadAll(Dir / "out" / c.Written);
        platform::MemorySource source(loader);
        const Outcome<std::optional<MediumManifest>> record = ReadProgramManifest(source);
        ASSERT_TRUE(record && *record) << record.Reason();
        const Outcome<MeasuredMedium> measured = MeasureVolumes(volumes);
        ASSERT_TRUE(measured);
        // The block lists follow the loader's image, where the record points.
        MediumManifest expected = measured->Manifest;
        expected.BlockListsOffset = loader.size() - measured->BlockLists.size();
        EXPECT_EQ(**record, expected);
        EXPECT_EQ(Bytes(loader.end() - static_cast<std::ptrdiff_t>(measured->BlockLists.size()), loader.end()),
                  measured->BlockLists);
        EXPECT_NE(fs::status(Dir / "out" / c.Written).permissions() & fs::perms::owner_exec, fs::perms::none);
        EXPECT_NE(Qarv({"list", "out/setup.1"}).Out.find("Bound to its loader out/" + std::string(c.Written)),
                  std::string::npos);
        EXPECT_EQ(Qarv({"test", "-q", "out/setup.2"}).ExitCode, 0);
    }
    const Bytes windows = ReadAll(Dir / "out" / "setup.exe");
    const std::optional<std::size_t> field = PeChecksumField(windows);
    ASSERT_TRUE(field);
    EXPECT_EQ(Le32(&windows[*field]), PeChecksum(windows, *field));

    fs::remove_all(Dir / "out");
    fs::create_directories(Dir / "out");
    struct Usage {
        std::vector<std::string> Options;
        const char* Message;
    };
    for (const Usage& u : {Usage{{"--loader", "linux", "--sfx", "linux", "-o", "out/product.run"}, "not with --sfx"},
                           Usage{{"--loader-name", "go", "-o", "out/setup.1"}, "give --loader"},
                           Usage{{"--loader", "linux", "--loader-name", "setup.2", "-o", "out/setup.1"},
                                 "is a volume of the archive itself"},
                           Usage{{"--loader", "linux", "--loader-name", "../setup", "-o", "out/setup.1"},
                                 "is not a file name"}}) {
        std::vector<std::string> arguments = {"create", "-q"};
        arguments.insert(arguments.end(), u.Options.begin(), u.Options.end());
        arguments.push_back("payload");
        const RunResult run = Qarv(arguments);
        EXPECT_EQ(run.ExitCode, 2) << u.Message;
        EXPECT_NE(run.Err.find(u.Message), std::string::npos) << run.Err;
        EXPECT_TRUE(fs::is_empty(Dir / "out")) << u.Message;
    }
}

// test gives the verdict of the loader beside volume 1: a loader that could
// not read its record, or whose image is cut, fails the medium, named, as
// --loader does; a user's script under the loader's name is only warned of.
TEST_F(SfxTool, TestGivesTheVerdictOfTheLoaderBesideTheVolumes) {
    WriteAll(Dir / "loaders" / "setup-linux", MinimalElf());
    ASSERT_EQ(Qarv({"create", "-q", "--loader", "linux", "--volume-size", "2K", "-o", "out/setup.1", "--installer",
                    "payload/INSTALL.EXE", "payload/DATA.BIN"}).ExitCode, 0);
    const Bytes bound = ReadAll(Dir / "out" / "setup");
    platform::MemorySource source(bound);
    const std::optional<ElfSection> record = FindElfSection(source, kManifestSectionName);
    ASSERT_TRUE(record);
    Bytes overwritten = bound;
    std::fill_n(overwritten.begin() + static_cast<std::ptrdiff_t>(record->Offset), 16, std::uint8_t{'x'});
    const Bytes cut(bound.begin(), bound.begin() + static_cast<std::ptrdiff_t>(bound.size() / 2));
    const std::string script = "#!/bin/sh\nexec ./install.sh\n";
    struct Case {
        const char* What;
        Bytes Loader;
        int Status;               // of test without --loader
        const char* Said;         // on standard error
        const char* SaidByOption;  // with --loader out/setup, which always fails here
    };
    for (const Case& c : {Case{"record overwritten", overwritten, 1, "out/setup: its record of the medium is not one",
                               "--loader: out/setup: its record of the medium is not one"},
                          Case{"image cut", cut, 1, "out/setup: its image is cut", "--loader: out/setup: its image is cut"},
                          Case{"a script", Bytes(script.begin(), script.end()), 0,
                               "warning: out/setup is not a loader program", "out/setup records no medium of volumes"}}) {
        SCOPED_TRACE(c.What);
        WriteAll(Dir / "out" / "setup", c.Loader);
        const RunResult test = Qarv({"test", "-q", "out/setup.1"});
        EXPECT_EQ(test.ExitCode, c.Status) << test.Err;
        EXPECT_NE(test.Err.find(c.Said), std::string::npos) << test.Err;
        const RunResult named = Qarv({"test", "-q", "--loader", "out/setup", "out/setup.1"});
        EXPECT_EQ(named.ExitCode, 1) << named.Err;
        EXPECT_NE(named.Err.find(c.SaidByOption), std::string::npos) << named.Err;
        // list still lists, with the loader's problem as a warning.
        EXPECT_EQ(Qarv({"list", "out/setup.1"}).ExitCode, 0);
    }
}

// With SOURCE_DATE_EPOCH no stored date is later than it: sources touched
// between two runs give the same bytes, archive and program alike.
TEST_F(SfxTool, SourceDateEpochGivesTheSameBytesFromTouchedSources) {
    WriteAll(Dir / "loaders" / "setup-linux", MinimalElf());
    const auto create = [&](const std::string& epoch) {
        Bytes both;
        for (const std::vector<std::string>& output : {std::vector<std::string>{"-o", "out/setup.1"},
                                                       std::vector<std::string>{"--sfx", "linux", "-o", "out/product.run"}}) {
            std::vector<std::string> arguments = {QARV_TOOL_PATH, "create", "-q"};
            arguments.insert(arguments.end(), output.begin(), output.end());
            arguments.insert(arguments.end(), {"--installer", "payload/INSTALL.EXE", "payload"});
            const RunResult run = RunProgram({.Args = arguments, .WorkingDir = Dir,
                                              .Env = {{"QARV_LOADER_DIR", (Dir / "loaders").string()},
                                                      {"SOURCE_DATE_EPOCH", epoch}}});
            EXPECT_EQ(run.ExitCode, 0) << run.Err;
            const Bytes bytes = ReadAll(Dir / (output.end() - 1)->c_str());
            both.insert(both.end(), bytes.begin(), bytes.end());
        }
        return both;
    };
    const auto touch = [&](int hoursLater) {
        for (const char* name : {"INSTALL.EXE", "DATA.BIN"})
            fs::last_write_time(Dir / "payload" / name, fs::file_time_type::clock::now() + std::chrono::hours(hoursLater));
    };
    const std::string epoch = "1700000000";  // 2023-11-14, before any file here
    const Bytes first = create(epoch);
    touch(1);
    EXPECT_EQ(create(epoch), first);
    touch(2);
    EXPECT_EQ(create(epoch), first);
    // The dates were the only difference: without the cap the touch shows.
    EXPECT_NE(create(""), first);
}

TEST_F(SfxTool, TheRealLoaderFindsItsArchive) {
    // Uses the built loader, given by its path and not by a short name, where the other tests make
    // a minimal one.
    const RunResult create = Qarv({"create", "--sfx", QARV_LOADER_PATH, "-o", "out/setup-alone", "-q", "payload/INSTALL.EXE"});
    ASSERT_EQ(create.ExitCode, 0) << create.Err;
    // The expected offset is the loader's full file size, so the image must reach to the end of
    // that file, with nothing behind it to be left out.
    EXPECT_EQ(FindEmbeddedArchive((Dir / "out" / "setup-alone").string()),
              static_cast<std::int64_t>(fs::file_size(QARV_LOADER_PATH)));
}

}  // namespace
}  // namespace qarv::test
