// qarv create / list / test / extract, run as a user runs them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/format/TFileHeaderRec.hpp"
#include "archive/writer/QarvArchiveWriter.hpp"
#include "codec/codec_buffers.hpp"
#include "support/files.hpp"
#include "support/pe_builder.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"
#include "util/little_endian.hpp"

namespace qarv::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Test texts are UTF-8; on Windows a path made from a narrow string would
// read them in the ANSI code page instead.
fs::path U8(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

#ifdef _WIN32
// The build names the tool by its path on the build machine; under wine
// that file system is drive Z:.
std::string ToolPath() {
    std::string path = QARV_TOOL_PATH;
    if (path.starts_with("/")) path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
#else
std::string ToolPath() { return QARV_TOOL_PATH; }
#endif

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

// A Windows program whose version resource says 1.2.3.4.
std::string VersionedProgram() {
    const auto image = BuildPe(Encode(SimpleVersionRoot()));
    return std::string(image.Bytes.begin(), image.Bytes.end());
}

// A program whose string tables are those of most real files: a neutral
// and a German one in Unicode, listed in that order, none for 040904E4.
std::string TranslatedProgram() {
    VersionNode translations;
    translations.Key = u"Translation";
    translations.Value = {0x00, 0x00, 0xB0, 0x04, 0x07, 0x04, 0xB0, 0x04};
    translations.ValueLength = static_cast<std::uint16_t>(translations.Value.size());
    const VersionNode root = VersionRoot(
        FixedFileInfo(0x00050006, 0x00070008, 0x00050006, 0x00070008, 0x40004, 1, 0),
        {GroupNode(u"StringFileInfo", {GroupNode(u"000004B0", {TextNode(u"CompanyName", u"Neutral Co")}),
                                       GroupNode(u"040704B0", {TextNode(u"CompanyName", u"Deutsch GmbH")})}),
         GroupNode(u"VarFileInfo", {translations})});
    const auto image = BuildPe(Encode(root));
    return std::string(image.Bytes.begin(), image.Bytes.end());
}

std::uint32_t Le32(const std::string& bytes, std::size_t offset) {
    return qarv::Le32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

// Where a member's compressed data sits in a one-volume archive, read from
// its directory record: the count and a reserved byte, then 164-byte records.
struct MemberData {
    std::size_t Offset = 0, Size = 0, OriginalSize = 0;
};
MemberData FindMember(const std::string& volume, const std::string& name) {
    constexpr std::size_t kRecord = 164, kName = 20, kOriginalSize = 128, kDataOffset = 132, kCompressedSize = 136;
    for (std::uint32_t i = 0, count = Le32(volume, 0); i < count; ++i) {
        const std::size_t rec = 5 + i * kRecord;
        const std::size_t length = static_cast<unsigned char>(volume[rec + kName]);
        if (volume.compare(rec + kName + 1, length, name) == 0)
            return {Le32(volume, rec + kDataOffset), Le32(volume, rec + kCompressedSize), Le32(volume, rec + kOriginalSize)};
    }
    ADD_FAILURE() << name << " not in the directory";
    return {};
}

// Flips one byte of the member's data such that it still decodes to its
// stored size but to other bytes: only the integrity tag can tell. In
// incompressible data almost every byte is a literal, whose change keeps the
// size; the first such byte from the middle is taken.
void DamageKeepingTheSize(const fs::path& archive, const std::string& name) {
    std::string volume = ReadText(archive);
    const MemberData member = FindMember(volume, name);
    ASSERT_GT(member.Size, 0u);
    const auto decode = [&] {
        const auto* data = reinterpret_cast<const std::uint8_t*>(volume.data() + member.Offset);
        return DecodeBuffer({data, member.Size});
    };
    const auto original = decode();
    for (std::size_t at = member.Offset + member.Size / 2; at < member.Offset + member.Size; ++at) {
        volume[at] = static_cast<char>(volume[at] ^ 0x5A);
        const auto damaged = decode();
        if (damaged.size() == member.OriginalSize && damaged != original) {
            WriteAll(archive, volume);
            return;
        }
        volume[at] = static_cast<char>(volume[at] ^ 0x5A);
    }
    FAIL() << "no literal byte in " << name;
}

class Tool : public ScratchTest {
protected:
    // Runs qarv in Dir with `input` as its standard input; `stdoutPath`,
    // when given, receives its standard output.
    RunResult Run(const std::vector<std::string>& args, const std::string& input = {}, const fs::path& stdoutPath = {}) {
        std::vector<std::string> command = {ToolPath()};
        command.insert(command.end(), args.begin(), args.end());
        RunResult result = RunProgram({.Args = command, .WorkingDir = Dir, .Input = input, .StdoutPath = stdoutPath});
#ifdef _WIN32
        // The standard streams are text streams there.
        for (std::string* text : {&result.Out, &result.Err})
            for (std::size_t at; (at = text->find("\r\n")) != std::string::npos;) text->erase(at, 1);
#endif
        return result;
    }

    // Runs qarv on a terminal that `script` makes, typing `input`; what the
    // terminal showed (both streams and the echo of the input) and the exit code.
    RunResult RunOnTerminal(const std::string& args, const std::string& input = {}) {
        return RunProgram({.Args = {"script", "-qec", ShellQuote(ToolPath()) + " " + args, "/dev/null"},
                           .WorkingDir = Dir,
                           .Input = input});
    }

    static bool HaveTerminals() {
#ifdef _WIN32
        return false;
#else
        return Works({"sh", "-c", "command -v script"});
#endif
    }

    json ListJson(const std::string& archive) {
        const RunResult list = Run({"list", archive, "--json"});
        EXPECT_EQ(list.ExitCode, 0) << list.Err;
        return json::parse(list.Out);
    }

    // A medium's tree: nested folders, empty files, a file of several MiB,
    // names with spaces and letters beyond ASCII.
    void MakeTree() {
        Files = {
            {"tree/readme.txt", "read me\r\n"},
            {"tree/empty.dat", ""},
            {"tree/big data/large file.bin", RandomBytes(5 << 20, 1)},
            {"tree/big data/nested/deeper/notes one.txt", RandomText(10000, 2)},
            {"tree/big data/nested/zero", ""},
            {"tree/b/c.txt", "c"},
            {"tree/Grüße/naïve café.txt", RandomText(3000, 3)},
        };
        for (const auto& [path, data] : Files) WriteAll(Dir / U8(path), data);
        WriteAll(Dir / "install.exe", VersionedProgram());
    }

    std::vector<std::pair<std::string, std::string>> Files;
};

TEST_F(Tool, CreateListTestExtractRoundTrip) {
    MakeTree();
    fs::create_directories(Dir / "media");
    const RunResult create = Run({"create", "-o", "media/setup.1", "--volume-size", "1M", "--installer", "install.exe", "tree"});
    ASSERT_EQ(create.ExitCode, 0) << create.Err;
    EXPECT_EQ(create.Err, "");  // no progress bar when standard error is no terminal
    // About 5.6 MiB of compressed data in volumes of 1 MiB.
    EXPECT_EQ(Listing(Dir / "media"), (std::vector<std::string>{"setup.1", "setup.2", "setup.3", "setup.4", "setup.5", "setup.6"}));
    for (int v = 1; v <= 5; ++v) EXPECT_EQ(fs::file_size(Dir / "media" / ("setup." + std::to_string(v))), 1u << 20);

    // The installer first, then the tree in byte order of the names with '\' between parts.
    const std::vector<std::string> stored = {"install.exe", "Grüße\\naïve café.txt", "b\\c.txt",
                                             "big data\\large file.bin", "big data\\nested\\deeper\\notes one.txt",
                                             "big data\\nested\\zero", "empty.dat", "readme.txt"};
    const json listing = ListJson("media/setup.4");
    ASSERT_EQ(listing["Members"].size(), stored.size()) << listing.dump(1);
    std::int64_t totalOriginal = 0, totalCompressed = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const json& m = listing["Members"][i];
        EXPECT_EQ(m["FileName"], stored[i]);
        EXPECT_TRUE(m["IntegrityTag"].get<bool>()) << stored[i];
        // Only the installer has a version resource.
        EXPECT_EQ(m["FileVersion"], i == 0 ? "1.2.3.4" : "") << stored[i];
        totalOriginal += m["OriginalSize"].get<std::int64_t>();
        totalCompressed += m["CompressedSize"].get<std::int64_t>();
    }
    const json& large = listing["Members"][3];
    EXPECT_EQ(large["OriginalSize"], 5 << 20);
    EXPECT_EQ(large["FirstVolume"], 1);
    EXPECT_EQ(large["LastVolume"], 6);
    EXPECT_EQ(listing["Volumes"], 6);
    EXPECT_EQ(listing["FileCount"], stored.size());
    EXPECT_EQ(listing["TotalOriginal"], totalOriginal);
    EXPECT_EQ(listing["TotalCompressed"], totalCompressed);
    EXPECT_EQ(listing["TotalRatio"], (totalCompressed * 100 + totalOriginal / 2) / totalOriginal);

    const RunResult table = Run({"list", "media/setup.1"});
    ASSERT_EQ(table.ExitCode, 0) << table.Err;
    EXPECT_NE(table.Out.find("\nbig data\\large file.bin "), std::string::npos) << table.Out;
    EXPECT_NE(table.Out.find("1.2.3.4"), std::string::npos);
    EXPECT_NE(table.Out.find(" 1-6 "), std::string::npos);
    EXPECT_NE(table.Out.find("\n8 files "), std::string::npos) << table.Out;

    const RunResult test = Run({"test", "media/setup.1"});
    EXPECT_EQ(test.ExitCode, 0) << test.Err;
    EXPECT_EQ(test.Err, "");
    EXPECT_NE(test.Out.find("Tested 8 members (8 with integrity tags): all OK\n"), std::string::npos) << test.Out;
    EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"install.exe", "media", "tree"}));  // a test writes nothing

    const RunResult extract = Run({"extract", "media/setup.3", "-d", "out dir"});
    ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
    EXPECT_EQ(extract.Err, "");
    // Extraction is flat: every member lands under its last name part.
    EXPECT_EQ(Listing(Dir / "out dir"), (std::vector<std::string>{"c.txt", "empty.dat", "install.exe", "large file.bin",
                                                                 "naïve café.txt", "notes one.txt", "readme.txt", "zero"}));
    for (const auto& [path, data] : Files)
        EXPECT_EQ(ReadText(Dir / "out dir" / U8(path).filename()), data) << path;
    EXPECT_EQ(ReadText(Dir / "out dir" / "install.exe"), VersionedProgram());
}

TEST_F(Tool, StoredVersionsComeFromTheResourceOrTheOptions) {
    WriteAll(Dir / "app.exe", VersionedProgram());
    WriteAll(Dir / "data.txt", "no version resource");
    struct Case {
        std::vector<std::string> Options;
        std::string App, Data;
    };
    const std::vector<Case> cases = {
        {{}, "1.2.3.4", ""},
        {{"--file-version", "3.1.4"}, "3.1.4", "3.1.4"},
        {{"--no-file-version"}, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"create", "-q", "-o", "a.1", "app.exe", "data.txt"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const RunResult create = Run(args);
        ASSERT_EQ(create.ExitCode, 0) << create.Err;
        EXPECT_EQ(create.Out, "");  // --quiet
        const json listing = ListJson("a.1");
        EXPECT_EQ(listing["Members"][0]["FileVersion"], c.App) << testing::PrintToString(c.Options);
        EXPECT_EQ(listing["Members"][1]["FileVersion"], c.Data) << testing::PrintToString(c.Options);
    }
}

// A first volume of 0 stands for volume 1 (with a last volume of 0): such an
// archive, as another writer of the format may store it, is read by every command.
TEST_F(Tool, AFirstVolumeOfZeroIsVolumeOne) {
    WriteAll(Dir / "m" / "a.txt", RandomText(5000, 7));
    WriteAll(Dir / "m" / "b.txt", "second");
    ASSERT_EQ(Run({"create", "-q", "-o", "zero.1", "m"}).ExitCode, 0);
    std::string bytes = ReadText(Dir / "zero.1");
    constexpr std::size_t kFirstRecord = 5;  // after the record count and its spare byte
    bytes[kFirstRecord + TFileHeaderRec::kFirstVolume] = 0;
    bytes[kFirstRecord + TFileHeaderRec::kLastVolume] = 0;
    WriteAll(Dir / "zero.1", bytes);
    EXPECT_EQ(ListJson("zero.1")["Members"][0]["FirstVolume"], 0);
    const RunResult test = Run({"test", "-q", "zero.1"});
    EXPECT_EQ(test.ExitCode, 0) << test.Err;
    const RunResult extract = Run({"extract", "-q", "zero.1", "-d", "out"});
    ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
    EXPECT_EQ(ReadText(Dir / "out" / "a.txt"), ReadText(Dir / "m" / "a.txt"));
    EXPECT_EQ(ReadText(Dir / "out" / "b.txt"), "second");
}

TEST_F(Tool, DamagedMembersFailTestAndExtractOnlyWhenTagged) {
    WriteAll(Dir / "m" / "a.txt", RandomText(20000, 4));
    WriteAll(Dir / "m" / "noise one.bin", RandomBytes(64 << 10, 5));
    WriteAll(Dir / "m" / "noise two.bin", RandomBytes(64 << 10, 6));
    WriteAll(Dir / "m" / "z.txt", "last");
    const std::string integrity = "The decompressed file does not match the checksum stored in the archive. The file is ";

    ASSERT_EQ(Run({"create", "-o", "tagged.1", "m"}).ExitCode, 0);
    DamageKeepingTheSize(Dir / "tagged.1", "noise one.bin");
    DamageKeepingTheSize(Dir / "tagged.1", "noise two.bin");
    RunResult r = Run({"test", "tagged.1"});
    EXPECT_EQ(r.ExitCode, 1);
    // Each damaged member is named; the others still pass.
    EXPECT_EQ(r.Err, "qarv: noise one.bin: " + integrity + "noise one.bin\n" +
                     "qarv: noise two.bin: " + integrity + "noise two.bin\n");
    EXPECT_EQ(r.Out, "  OK      a.txt\n  FAILED  noise one.bin\n  FAILED  noise two.bin\n  OK      z.txt\n"
                     "Tested 4 members (4 with integrity tags): 2 OK, 2 failed\n");
    r = Run({"test", "-q", "tagged.1"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");

    // Extraction goes on past a damaged member: the others arrive, each failure is named.
    r = Run({"extract", "tagged.1", "-d", "out"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: noise one.bin: " + integrity + "noise one.bin\n" +
                     "qarv: noise two.bin: " + integrity + "noise two.bin\n");
    EXPECT_EQ(ReadText(Dir / "out" / "z.txt"), "last");
    EXPECT_EQ(ReadText(Dir / "out" / "a.txt"), ReadText(Dir / "m" / "a.txt"));
    r = Run({"extract", "tagged.1", "-d", "unchecked", "--no-check"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(ReadText(Dir / "unchecked" / "noise one.bin"), ReadText(Dir / "m" / "noise one.bin"));

    // Without tags the same damage goes unnoticed: the sizes still match.
    ASSERT_EQ(Run({"create", "-o", "plain.1", "--no-checksums", "m"}).ExitCode, 0);
    DamageKeepingTheSize(Dir / "plain.1", "noise one.bin");
    r = Run({"test", "plain.1"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("Tested 4 members (0 with integrity tags): all OK\n"), std::string::npos) << r.Out;
    EXPECT_FALSE(ListJson("plain.1")["Members"][1]["IntegrityTag"].get<bool>());
}

TEST_F(Tool, MissingVolumeIsAskedForWithPromptDisk) {
    MakeTree();
    fs::create_directories(Dir / "media");
    ASSERT_EQ(Run({"create", "-o", "media/setup.1", "--volume-size", "1M", "tree"}).ExitCode, 0);
    fs::create_directories(Dir / "second disk");
    fs::rename(Dir / "media" / "setup.3", Dir / "second disk" / "setup.3");
    const std::string missing = "Could not open the correct disk file 3";

    // Only the member with data in volume 3 fails; the others are extracted.
    RunResult r = Run({"extract", "media/setup.1", "-d", "out"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: big data\\large file.bin: " + missing + "\n");
    EXPECT_EQ(ReadText(Dir / "out" / "readme.txt"), "read me\r\n");

    // The members that live in other volumes still pass.
    r = Run({"test", "media/setup.1"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("qarv: big data\\large file.bin: " + missing + "\n"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("6 OK, 1 failed"), std::string::npos) << r.Out;

    if (!HaveTerminals()) GTEST_SKIP() << "the question needs a terminal, which only script(1) on POSIX makes here";
    // An empty answer gives up.
    r = RunOnTerminal("extract media/setup.1 -d out --prompt-disk", "\n");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Out.find("Volume 3 (setup.3) is not in media"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(missing), std::string::npos) << r.Out;

    // A wrong folder is asked about again, then the right one; the next
    // volume is looked for where the last one was found, as after a disk swap.
    r = RunOnTerminal("extract media/setup.1 -d out2 --prompt-disk", "nowhere\nsecond disk\nmedia\n");
    ASSERT_EQ(r.ExitCode, 0) << r.Out;
    EXPECT_NE(r.Out.find("Volume 3 (setup.3) is not in nowhere"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Volume 4 (setup.4) is not in second disk"), std::string::npos) << r.Out;
    for (const auto& [path, data] : Files) EXPECT_EQ(ReadText(Dir / "out2" / U8(path).filename()), data) << path;
}

TEST_F(Tool, ExtractChosenNamesAndOverwritePolicy) {
    MakeTree();
    ASSERT_EQ(Run({"create", "-o", "a.1", "tree/readme.txt", "tree/b"}).ExitCode, 0);
    fs::create_directories(Dir / "x");
    WriteAll(Dir / "x" / "readme.txt", "changed");

    RunResult r = Run({"extract", "a.1", "-d", "x", "--overwrite", "never", "README.TXT", "c.txt"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "  readme.txt  (kept the existing file)\n  c.txt\n");
    EXPECT_EQ(ReadText(Dir / "x" / "readme.txt"), "changed");
    EXPECT_EQ(ReadText(Dir / "x" / "c.txt"), "c");

    r = Run({"extract", "a.1", "-d", "x", "--overwrite", "always", "readme.txt"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadText(Dir / "x" / "readme.txt"), "read me\r\n");

    // A name that matches nothing is reported; the others are still extracted.
    r = Run({"extract", "a.1", "-d", "y", "not-there.txt", "c.txt"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: not-there.txt: no such member in the archive\n");
    EXPECT_EQ(ReadText(Dir / "y" / "c.txt"), "c");
}

TEST_F(Tool, UsageErrorsExit2) {
    MakeTree();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"create", "tree"},                                        // no -o
        {"create", "-o", "a.1"},                                   // nothing to store
        {"create", "-o", "a.1", "--volume-size", "12Q", "tree"},   // no such size
        {"create", "-o", "a.1", "--volume-size", "0", "tree"},
        {"create", "-o", "a.1", "--volume-size", "999999999999G", "tree"},
        {"create", "-o", "a.1", "--volume-size", "2G", "tree"},
        {"create", "-o", "a.1", "--file-version", "1.0", "--no-file-version", "tree"},
        {"create", "-o", "a.1", "--checksum", "tree"},
        {"extract", "a.1", "--overwrite", "sometimes"},
        {"extract"},
        {"list"},
        {"list", "a.1", "--xml"},
        {"test"},
        {"test", "a.1", "b.1"},
        {"frobnicate"},
    };
    for (const auto& args : cases) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 2) << testing::PrintToString(args) << " " << r.Err;
    }
    EXPECT_FALSE(fs::exists(Dir / "a.1"));
}

TEST_F(Tool, HelpAndVersion) {
    for (const std::string command : {"create", "list", "test", "extract", "verinfo", "encode", "decode"}) {
        const RunResult r = Run({command, "--help"});
        EXPECT_EQ(r.ExitCode, 0) << command;
        EXPECT_NE(r.Out.find("qarv " + command), std::string::npos) << r.Out;
    }
    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_TRUE(version.Out.starts_with("qarv ")) << version.Out;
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

    WriteAll(Dir / "long" / std::string(104, 'n'), "x");
    r = Run({"create", "-o", "a.1", "long"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("at most 103 fit"), std::string::npos) << r.Err;

    // A reader cuts a name at ';': such a member could never be extracted.
    WriteAll(Dir / "semi" / "a;b.txt", "x");
    r = Run({"create", "-o", "a.1", "semi"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: cannot store a;b.txt: a member name cannot hold ';'\n");

    for (const char* command : {"list", "test", "extract"}) {
        r = Run({command, "nothing.1"});
        EXPECT_EQ(r.ExitCode, 1) << command;
        // Named as given, with the system's reason; never by a property of the component.
        EXPECT_TRUE(r.Err.starts_with("qarv: nothing.1: ")) << command << ": " << r.Err;
        EXPECT_EQ(r.Err.find("CompressedFile"), std::string::npos) << command << ": " << r.Err;
    }

    EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"install.exe", "long", "semi", "tree"}));
}

// Two members that the loader would write to one file are refused, naming
// both, with nothing written; --keep-folders compares whole stored paths and
// brings the tree back whole, as a medium records it.
TEST_F(Tool, RefusesMembersThatWouldMeetInOneFileAndKeepsFoldersWhenAsked) {
    WriteAll(Dir / "t" / "setup.sh", "#!/bin/sh\n");
    WriteAll(Dir / "t" / "x86" / "foo.dll", "32");
    WriteAll(Dir / "t" / "x64" / "foo.dll", "64 bits");
    // Folders that differ in letter case alone: one folder on Windows.
#ifndef _WIN32
    WriteAll(Dir / "u" / "Ä" / "a.txt", "1");
    WriteAll(Dir / "u" / "ä" / "A.TXT", "2");
    WriteAll(Dir / "v" / "One" / "a.txt", "1");
    WriteAll(Dir / "v" / "one" / "a.txt", "2");
#endif
    struct Case {
        std::vector<std::string> Args;
        std::string Message;  // empty: created
    } const cases[] = {
        {{"--installer", "t/setup.sh", "t"},
         "qarv: x64\\foo.dll and x86\\foo.dll would both be extracted as foo.dll: the loader keeps only the last part of "
         "a name, letter case aside; nothing written (--keep-folders keeps their folders)\n"},
        {{"--keep-folders", "--installer", "t/setup.sh", "t"}, ""},
#ifndef _WIN32
        {{"--keep-folders", "--installer", "t/setup.sh", "u"},
         "qarv: Ä\\a.txt and ä\\A.TXT would be extracted as one file: Windows does not tell their names apart; "
         "nothing written\n"},
        {{"--keep-folders", "--installer", "t/setup.sh", "v"},
         "qarv: One\\a.txt and one\\a.txt would be extracted as one file: Windows does not tell their names apart; "
         "nothing written\n"},
#endif
    };
    for (const Case& c : cases) {
        fs::remove_all(Dir / "m");
        fs::create_directories(Dir / "m");
        std::vector<std::string> args = {"create", "-q", "-o", "m/setup.1"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const RunResult r = Run(args);
        if (!c.Message.empty()) {
            EXPECT_EQ(r.ExitCode, 1) << c.Args.back();
            EXPECT_EQ(r.Err, c.Message);
            EXPECT_TRUE(fs::is_empty(Dir / "m")) << "nothing may be written";
            continue;
        }
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_TRUE(ListJson("m/setup.1")["KeepFolders"].get<bool>());
        ASSERT_EQ(Run({"extract", "-q", "m/setup.1", "-d", "out"}).ExitCode, 0);
        EXPECT_EQ(ReadText(Dir / "out" / "x86" / "foo.dll"), "32");
        EXPECT_EQ(ReadText(Dir / "out" / "x64" / "foo.dll"), "64 bits");
        // The user's choice wins over the medium's: flat, one foo.dll.
        ASSERT_EQ(Run({"extract", "-q", "--flat", "m/setup.1", "-d", "flat"}).ExitCode, 0);
        EXPECT_FALSE(fs::exists(Dir / "flat" / "x86"));
        EXPECT_TRUE(fs::exists(Dir / "flat" / "foo.dll"));
    }
    // Any archive extracts with its folders when asked.
    ASSERT_EQ(Run({"create", "-q", "-o", "plain.1", "--installer", "t/setup.sh", "t/x86"}).ExitCode, 0);
    EXPECT_FALSE(ListJson("plain.1")["KeepFolders"].get<bool>());
}

// What create says before it writes anything: a first member that is no
// program (a warning: plain volumes may be meant for anything), and an
// output folder that does not exist (named as such, not the lock file).
TEST_F(Tool, NamesAFirstMemberThatIsNoProgramAndAMissingOutputFolder) {
    WriteAll(Dir / "data.bin", "data");
    RunResult r = Run({"create", "-q", "-o", "a.1", "data.bin"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "qarv: warning: the first member, data.bin, is not a program, and the loader starts the first "
                     "member; --installer names the installer\n");
    r = Run({"create", "-q", "-o", "m/setup.1", "data.bin"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: cannot write m/setup.1: the folder m does not exist\n");
    EXPECT_FALSE(fs::exists(Dir / "m"));
}

// Members whose names differ in case alone: the loader extracts the first,
// and so does extract, with test's warning; --all-case-twins gives each.
TEST_F(Tool, CaseTwinsAreExtractedAsTheLoaderExtractsThem) {
#ifdef _WIN32
    GTEST_SKIP() << "the twins cannot be made as files here";
#endif
    // create refuses such twins, so the archive comes from the writer, in
    // the byte order create would store them: X.BIN first.
    QarvArchiveWriter writer;
    for (const char* name : {"X.BIN", "X.bin", "x.bin"}) {
        const std::string content = std::string("t/") + name;
        writer.AddMemory(name, std::vector<std::uint8_t>(content.begin(), content.end()), 45000.5);
    }
    writer.Write((Dir / "a.1").string());
    const RunResult test = Run({"test", "-q", "a.1"});
    const RunResult extract = Run({"extract", "-q", "-d", "out", "a.1"});
    EXPECT_EQ(extract.ExitCode, 0) << extract.Err;
    EXPECT_EQ(Listing(Dir / "out"), std::vector<std::string>{"X.BIN"});
    EXPECT_EQ(ReadText(Dir / "out" / "X.BIN"), "t/X.BIN");
    for (const char* twin : {"X.bin: an earlier member has the same name; this one is never extracted",
                             "x.bin: an earlier member has the same name"}) {
        EXPECT_NE(test.Err.find(twin), std::string::npos) << test.Err;
        EXPECT_NE(extract.Err.find(twin), std::string::npos) << extract.Err;
    }
    ASSERT_EQ(Run({"extract", "-q", "--all-case-twins", "-d", "every", "a.1"}).ExitCode, 0);
    EXPECT_EQ(Listing(Dir / "every"), (std::vector<std::string>{"X.BIN", "X.bin", "x.bin"}));
}

// A killed extraction's work files for these members in this folder go
// before anything is written, counted; nothing else does.
TEST_F(Tool, ExtractRemovesTheWorkFilesOfAStoppedExtraction) {
    WriteAll(Dir / "t" / "a.txt", "a");
    WriteAll(Dir / "t" / "b.txt", "b");
    ASSERT_EQ(Run({"create", "-q", "-o", "a.1", "t"}).ExitCode, 0);
    const std::vector<std::string> leftovers = {".a.txt.qarv-abc123", ".b.txt.qarv-k9k9k9"};
    const std::vector<std::string> others = {".a.txt.qarv-notes", ".a.txt.qarv-old-abc123", ".c.txt.qarv-abc123",
                                             ".a.txt", ".a.txt.qarv-abc1234"};
    for (const std::string& name : leftovers) WriteAll(Dir / "out" / name, std::string(1000, 'w'));
    for (const std::string& name : others) WriteAll(Dir / "out" / name, "mine");
    const RunResult extract = Run({"extract", "-q", "-d", "out", "a.1"});
    EXPECT_EQ(extract.ExitCode, 0) << extract.Err;
    EXPECT_NE(extract.Err.find("qarv: removed 2 work files left by an earlier extraction that was stopped"),
              std::string::npos) << extract.Err;
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"a.txt", "b.txt"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(Dir / "out"), expected);
    // A second run finds nothing to remove and says nothing of it.
    EXPECT_EQ(Run({"extract", "-q", "-d", "out", "a.1"}).Err, "");
}

// With kept folders each member's work files lie in its own folder: they go
// there, and only there; a folder that is a link is not looked into.
TEST_F(Tool, ExtractRemovesTheWorkFilesOfAStoppedExtractionInEachMembersFolder) {
    WriteAll(Dir / "t" / "setup.sh", "#!/bin/sh\n");
    WriteAll(Dir / "t" / "x86" / "foo.dll", "32");
    WriteAll(Dir / "t" / "x64" / "deep" / "foo.dll", "64");
    WriteAll(Dir / "t" / "link" / "foo.dll", "through a link");
    ASSERT_EQ(Run({"create", "-q", "--keep-folders", "--installer", "t/setup.sh", "-o", "a.1", "t"}).ExitCode, 0);
    const std::vector<fs::path> leftovers = {fs::path("x86") / ".foo.dll.qarv-abc123",
                                             fs::path("x64") / "deep" / ".foo.dll.qarv-k9k9k9",
                                             ".setup.sh.qarv-000000"};
    // Work names of these members, but in folders they are not extracted into.
    const std::vector<fs::path> others = {".foo.dll.qarv-abc123", fs::path("x64") / ".foo.dll.qarv-abc123",
                                          fs::path("x86") / ".setup.sh.qarv-abc123",
                                          fs::path("x86") / ".foo.dll.qarv-old-abc123"};
    for (const fs::path& name : leftovers) WriteAll(Dir / "out" / name, std::string(1000, 'w'));
    for (const fs::path& name : others) WriteAll(Dir / "out" / name, "mine");
    bool linked = false;
#ifndef _WIN32
    WriteAll(Dir / "elsewhere" / ".foo.dll.qarv-abc123", "not below the target");
    fs::create_directory_symlink(Dir / "elsewhere", Dir / "out" / "link");
    linked = true;
#endif
    const RunResult extract = Run({"extract", "-q", "-d", "out", "a.1"});
    // The member below the link is refused at its turn.
    EXPECT_EQ(extract.ExitCode, linked ? 1 : 0) << extract.Err;
    EXPECT_NE(extract.Err.find("qarv: removed 3 work files left by an earlier extraction that was stopped"),
              std::string::npos) << extract.Err;
    for (const fs::path& name : leftovers) EXPECT_FALSE(fs::exists(Dir / "out" / name)) << name;
    for (const fs::path& name : others) EXPECT_EQ(ReadText(Dir / "out" / name), "mine") << name;
    if (linked) {
        EXPECT_EQ(ReadText(Dir / "elsewhere" / ".foo.dll.qarv-abc123"), "not below the target");
    }
    EXPECT_EQ(ReadText(Dir / "out" / "x64" / "deep" / "foo.dll"), "64");
    EXPECT_EQ(ReadText(Dir / "out" / "x86" / "foo.dll"), "32");
}

// With kept folders a member's target is its whole stored path: twins are
// members whose whole paths differ in letter case alone, whichever part it
// is in; a file of one name in two folders is two files.
TEST_F(Tool, CaseTwinsWithKeptFoldersAreWholePaths) {
    QarvArchiveWriter writer;
    writer.SetMediumOptions({.KeepFolders = true});
    for (const char* name : {"a\\X.txt", "A\\x.TXT", "b\\X.txt", "a\\x.txt"}) {
        const std::string content = name;
        writer.AddMemory(name, std::vector<std::uint8_t>(content.begin(), content.end()), 45000.5);
    }
    writer.Write((Dir / "a.1").string());
    const RunResult test = Run({"test", "-q", "a.1"});
    const RunResult extract = Run({"extract", "-q", "-d", "out", "a.1"});
    EXPECT_EQ(extract.ExitCode, 0) << extract.Err;
    EXPECT_EQ(Listing(Dir / "out"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Listing(Dir / "out" / "a"), std::vector<std::string>{"X.txt"});
    EXPECT_EQ(ReadText(Dir / "out" / "a" / "X.txt"), "a\\X.txt");
    EXPECT_EQ(ReadText(Dir / "out" / "b" / "X.txt"), "b\\X.txt");
    for (const char* twin : {"A\\x.TXT: an earlier member has the same name; this one is never extracted",
                             "a\\x.txt: an earlier member has the same name"}) {
        EXPECT_NE(test.Err.find(twin), std::string::npos) << test.Err;
        EXPECT_NE(extract.Err.find(twin), std::string::npos) << extract.Err;
    }
    EXPECT_EQ(extract.Err.find("b\\X.txt"), std::string::npos) << extract.Err;
#ifndef _WIN32
    // Where the file system tells them apart, each when asked.
    ASSERT_EQ(Run({"extract", "-q", "--all-case-twins", "-d", "every", "a.1"}).ExitCode, 0);
    EXPECT_EQ(Listing(Dir / "every"), (std::vector<std::string>{"A", "a", "b"}));
    EXPECT_EQ(Listing(Dir / "every" / "a"), (std::vector<std::string>{"X.txt", "x.txt"}));
    EXPECT_EQ(ReadText(Dir / "every" / "A" / "x.TXT"), "A\\x.TXT");
#endif
}

TEST_F(Tool, EarlierVolumesInTheTreeAreLeftOut) {
    WriteAll(Dir / "m" / "setup.exe", "installer");
    ASSERT_EQ(Run({"create", "-o", "m/setup.1", "m"}).ExitCode, 0);
    const RunResult again = Run({"create", "-o", "m/setup.1", "m"});
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_EQ(ListJson("m/setup.1")["FileCount"], 1);
}

// Shared libraries ship as a file and links to it: each link is stored as the
// file it leads to, under its own name, as zip does. A link that leads
// nowhere is named, and the run fails once the archive is written.
TEST_F(Tool, LinksToFilesAreStoredUnderTheirNames) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need privileges on Windows";
#else
    WriteAll(Dir / "t" / "lib" / "libfoo.so.1", "#! the library");
    fs::create_symlink("libfoo.so.1", Dir / "t" / "lib" / "libfoo.so");
    fs::create_symlink(Dir / "t" / "lib" / "libfoo.so.1", Dir / "t" / "lib" / "abs.so");
    RunResult r = Run({"create", "-q", "-o", "a.1", "t"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    std::vector<std::string> stored;
    const json listing = ListJson("a.1");
    for (const json& member : listing["Members"]) stored.push_back(member["FileName"]);
    EXPECT_EQ(stored, (std::vector<std::string>{"lib\\abs.so", "lib\\libfoo.so", "lib\\libfoo.so.1"}));
    ASSERT_EQ(Run({"extract", "-q", "a.1", "-d", "out"}).ExitCode, 0);
    for (const char* name : {"abs.so", "libfoo.so", "libfoo.so.1"}) EXPECT_EQ(ReadText(Dir / "out" / name), "#! the library");

    // The very same path given twice goes in once.
    r = Run({"create", "-q", "-o", "b.1", "--installer", "t/lib/libfoo.so", "t/lib/libfoo.so", "./t/lib/libfoo.so"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ListJson("b.1")["FileCount"], 1);

    fs::create_symlink("missing.so", Dir / "t" / "lib" / "dangling.so");
    fs::create_symlink("loop2", Dir / "t" / "lib" / "loop1");
    fs::create_symlink("loop1", Dir / "t" / "lib" / "loop2");
    fs::create_directories(Dir / "t" / "share");
    fs::create_symlink("../share", Dir / "t" / "lib" / "share");
    r = Run({"create", "-q", "-o", "c.1", "t"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: warning: skipping t/lib/dangling.so: a symbolic link to nothing\n"
                     "qarv: warning: skipping t/lib/loop1: a loop of symbolic links\n"
                     "qarv: warning: skipping t/lib/loop2: a loop of symbolic links\n"
                     "qarv: skipping t/lib/share: not a regular file\n");
    EXPECT_EQ(ListJson("c.1")["FileCount"], 3);

    r = Run({"create", "-q", "-o", "d.1", "t/lib/loop1"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: cannot store t/lib/loop1: a loop of symbolic links\n");
#endif
}

// On a terminal the commands draw a progress bar on standard error; `script`
// gives them one.
TEST_F(Tool, ProgressBarOnATerminal) {
    if (!HaveTerminals()) GTEST_SKIP() << "no script(1) to make a terminal";
    WriteAll(Dir / "m" / "data.bin", RandomBytes(1 << 20, 7));
    const auto onTerminal = [&](const std::string& args) {
        const RunResult r = RunOnTerminal(args);
        EXPECT_EQ(r.ExitCode, 0) << args;
        return r.Out;
    };
    for (const std::string args : {"create -o a.1 m", "test a.1", "extract a.1 -d out"}) {
        const std::string shown = onTerminal(args);
        EXPECT_NE(shown.find("] 100%  "), std::string::npos) << args << ": " << shown;
    }
    EXPECT_EQ(onTerminal("test -q a.1"), "");
}

// The command line as a user meets it: each row is one run, its exit status
// and what its streams must hold.
TEST_F(Tool, CommandLineCases) {
    WriteAll(Dir / "m" / "readme.txt", "read me");
    WriteAll(Dir / "m" / "docs" / "guide.txt", "guide");
    WriteAll(Dir / "m" / "docs" / "notes.txt", "notes");
    WriteAll(Dir / "app.exe", TranslatedProgram());
    WriteAll(Dir / "empty.1", std::string(100, '\0'));  // counts no members, as most files that are no archive
    ASSERT_EQ(Run({"create", "-q", "-o", "a.1", "m"}).ExitCode, 0);

    struct Case {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;  // held by standard error ("" = anything)
        std::string Out;  // held by standard output ("" = anything)
        std::string StdoutTo = {};
    };
    const std::string neutral = "Translation: 000004B0 (neutral, Unicode)\nComment: \nCompanyName: Neutral Co\n";
    std::vector<Case> cases = {
        {{}, 2, "qarv: give a command: create, list, test, extract, verinfo, encode, decode, help\n", ""},
        {{"frobnicate"}, 2, "qarv: unknown command 'frobnicate'", ""},
        {{"help"}, 0, "", "Usage: qarv [OPTIONS] SUBCOMMAND"},
        {{"help", "extract"}, 0, "", "Usage: qarv extract [OPTIONS] ARCHIVE [NAME...]"},
        {{"help", "nope"}, 2, "qarv: COMMAND: unknown command 'nope'", ""},
        {{"-V"}, 0, "", "qarv "},
        {{"create", "-o", "b.1", "--volume-size", "2G", "m"}, 2, "qarv: --volume-size: 2G is too large", ""},
        {{"create", "-o", "b.1", "--volume-size", "abc", "m"}, 2, "qarv: --volume-size: not a size: abc", ""},
        {{"create", "-o", "-", "m"}, 2, "qarv: --output: an archive is written as files", ""},
        {{"create", "-o", "b.1", "--codepage", "437", "m"}, 2, "unknown code page 437", ""},
        // Every bad value is refused before a source is read, as a usage error.
        {{"create", "-o", "b.1", "--file-version", std::string(23, '9'), "m"}, 2, "at most 22 fit", ""},
        {{"create", "-o", "b.1", "--volume-size", "", "m"}, 2, "qarv: --volume-size: not a size", ""},
        {{"create", "-o", "", "m"}, 2, "qarv: --output: the name is empty", ""},
        {{"create", "-o", "b.1", "--sfx", "m/readme.txt", "m"}, 2, "qarv: --sfx: m/readme.txt is not a loader program", ""},
        {{"create", "-o", "b.1", "--sfx", "missing-loader", "m"}, 2, "qarv: --sfx: cannot find the loader missing-loader",
         ""},
        {{"create", "-o", "b.1", "--icon", "m/readme.txt", "m"}, 2, "change the loader: give --sfx", ""},
        // -o names volume 1: another extension than a volume number is a program or another kind of file.
        {{"create", "-o", "b.exe", "m"}, 2, "qarv: --output: b.exe is not a volume name: -o names volume 1", ""},
        {{"create", "-o", "b.run", "m"}, 2, "for one self-extracting program give --sfx LOADER", ""},
        {{"create", "-o", "b.zip", "m"}, 2, "qarv: --output: b.zip is not a volume name", ""},
        {{"create", "-o", "v2.0", "m"}, 2, "qarv: --output: v2.0 is not a volume name", ""},
        // -o names a file: a folder's name would write a hidden ".1" into it, or meet a folder in the program's place.
        {{"create", "-o", "m/", "m"}, 2, "qarv: --output: m/ is a folder: -o names volume 1", ""},
        {{"create", "-o", "m/..", "m"}, 2, "qarv: --output: m/.. is a folder", ""},
        {{"create", "-o", "m", "--sfx", "missing-loader", "m"}, 2, "qarv: --output: m is a folder: -o names the program",
         ""},
        {{"verinfo", "--language", "klingon", "app.exe"}, 2, "unknown language 'klingon'", ""},
        {{"list", "m"}, 1, "qarv: m: is a folder, not an archive", ""},
        {{"test", "empty.1"}, 1, "qarv: empty.1: the archive holds no members\n", ""},
        {{"list", "empty.1"}, 0, "qarv: warning: empty.1 holds no members\n", "0 files"},
        {{"extract", "a.1", "-d", "x", "docs/*", "nothing*"}, 1, "qarv: nothing*: no such member in the archive\n",
         "  docs\\guide.txt\n  docs\\notes.txt\n"},
        {{"extract", "a.1", "-d", "y", "DOCS\\G?IDE.TXT"}, 0, "", "  docs\\guide.txt\n"},
        // A folder's name picks what is under it, as with tar and 7z.
        {{"extract", "a.1", "-d", "f1", "docs"}, 0, "", "  docs\\guide.txt\n  docs\\notes.txt\n"},
        {{"extract", "a.1", "-d", "f2", "docs/"}, 0, "", "  docs\\guide.txt\n  docs\\notes.txt\n"},
        {{"extract", "a.1", "-d", "f3", "Docs\\"}, 0, "", "  docs\\guide.txt\n  docs\\notes.txt\n"},
        {{"extract", "a.1", "-d", "f4", "readme.txt/"}, 1, "qarv: readme.txt/: no such member in the archive\n", ""},
        {{"verinfo", "m"}, 1, "qarv: m: is a folder\n", ""},
        {{"verinfo", "m/readme.txt"}, 1, "qarv: m/readme.txt: has no version information\n", ""},
        {{"verinfo", "app.exe"}, 0, "", neutral + "FileDescription: \nFileVersion: 5.6.7.8\n"},
        {{"verinfo", "--language", "0407", "app.exe"}, 0, "",
         "Translation: 040704B0 (German, Unicode)\nComment: \nCompanyName: Deutsch GmbH\n"},
        {{"verinfo", "--language", "0000", "--charset", "unicode", "app.exe"}, 0, "", neutral},
        {{"verinfo", "--language", "usenglish", "app.exe"}, 0,
         "qarv: warning: app.exe has no string table 040904B0; it has 000004B0, 040704B0\n", "CompanyName: \n"},
        {{"verinfo", "--all", "app.exe"}, 0, "", "\nTranslation: 040704B0 (German, Unicode)\n"},
        {{"verinfo", "--json", "app.exe"}, 0, "", "{\n  \"Translation\": \"000004B0\",\n  \"Comment\": \"\",\n"
                                                  "  \"CompanyName\": \"Neutral Co\","},
    };
#ifndef _WIN32
    // Under wine the program saw a terminal on standard input despite cmd.exe's redirection.
    cases.push_back({{"extract", "a.1", "--prompt-disk"}, 2, "qarv: --prompt-disk: needs a terminal", ""});
    // Output that cannot be written is a failure, named as such.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list", "a.1"},
                                                 std::vector<std::string>{"verinfo", "app.exe"}})
        cases.push_back({args, 1, "qarv: cannot write to standard output: No space left on device\n", "", "/dev/full"});
#endif
    for (const Case& c : cases) {
        const RunResult r = Run(c.Args, std::string(), c.StdoutTo);
        const std::string what = testing::PrintToString(c.Args) + "\nout: " + r.Out + "\nerr: " + r.Err;
        EXPECT_EQ(r.ExitCode, c.Exit) << what;
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << what;
        EXPECT_NE(r.Out.find(c.Out), std::string::npos) << what;
        if (c.Exit == 2) {
            EXPECT_TRUE(r.Err.starts_with("qarv: ")) << what;
        }
    }
    EXPECT_EQ(Listing(Dir / "x"), (std::vector<std::string>{"guide.txt", "notes.txt"}));
    for (const char* folder : {"f1", "f2", "f3"})
        EXPECT_EQ(Listing(Dir / folder), (std::vector<std::string>{"guide.txt", "notes.txt"})) << folder;
    for (const char* name : {"b.1", "b.exe", "b.run", "b.zip", "v2.0", "v2.1"}) EXPECT_FALSE(fs::exists(Dir / name)) << name;
    EXPECT_FALSE(fs::exists(Dir / "m" / ".1"));
}

// encode and decode put their output in place only once it is complete: an
// earlier file is replaced whole and no temporary stays beside it; '-' is a
// standard stream, and a name that is no file is refused rather than replaced.
TEST_F(Tool, EncodeAndDecodeReplaceTheirOutputWhole) {
    const std::string payload = RandomText(300'000, 4);
    WriteAll(Dir / "payload.txt", payload);
    WriteAll(Dir / "payload.qsk", "an earlier stream");
    ASSERT_EQ(Run({"encode", "payload.txt", "payload.qsk"}).ExitCode, 0);
    const std::string encoded = ReadText(Dir / "payload.qsk");
    const auto* data = reinterpret_cast<const std::uint8_t*>(encoded.data());
    const std::vector<std::uint8_t> decoded = qarv::DecodeBuffer({data, encoded.size()});
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), payload);
    ASSERT_EQ(Run({"decode", "payload.qsk", "back.txt"}).ExitCode, 0);
    EXPECT_EQ(ReadText(Dir / "back.txt"), payload);
    EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"back.txt", "payload.qsk", "payload.txt"}));

    const RunResult piped = Run({"decode", "-", "-"}, encoded);
    EXPECT_EQ(piped.ExitCode, 0) << piped.Err;
    EXPECT_EQ(piped.Out, payload);

    const RunResult missing = Run({"encode", "missing.txt", "back.txt"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.starts_with("qarv: cannot open missing.txt: ")) << missing.Err;
    EXPECT_EQ(ReadText(Dir / "back.txt"), payload);
#ifndef _WIN32
    const RunResult device = Run({"decode", "payload.qsk", "/dev/null"});
    EXPECT_EQ(device.ExitCode, 1);
    EXPECT_EQ(device.Err, "qarv: cannot open /dev/null: Not a regular file\n");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
#endif
    EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"back.txt", "payload.qsk", "payload.txt"}));
}

// Names are stored in an ANSI code page, whatever this system's text is.
TEST_F(Tool, NamesAreStoredInTheAnsiCodePage) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows names are the system's ANSI text already and are not converted";
#endif
    WriteAll(Dir / "w" / "Grüße" / "naïve café.txt", "western");
    ASSERT_EQ(Run({"create", "-o", "w.1", "w"}).ExitCode, 0);
    const std::string stored = "Gr\xFC\xDF" "e\\na\xEF" "ve caf\xE9.txt";
    EXPECT_EQ(FindMember(ReadText(Dir / "w.1"), stored).OriginalSize, 7u);
    EXPECT_EQ(ListJson("w.1")["Members"][0]["FileName"], "Grüße\\naïve café.txt");
    RunResult r = Run({"list", "w.1"});
    EXPECT_NE(r.Out.find("\nGrüße\\naïve café.txt  "), std::string::npos) << r.Out;

    // Extracted under the name of this system; an existing file of that name
    // is judged by the overwrite rules.
    WriteAll(Dir / "out" / "naïve café.txt", "mine");
    r = Run({"extract", "w.1", "-d", "out", "--overwrite", "never", "grüße/*"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "  Grüße\\naïve café.txt  (kept the existing file)\n");
    EXPECT_EQ(Listing(Dir / "out"), std::vector<std::string>{"naïve café.txt"});
    EXPECT_EQ(ReadText(Dir / "out" / "naïve café.txt"), "mine");
    r = Run({"extract", "w.1", "-d", "out"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Listing(Dir / "out"), std::vector<std::string>{"naïve café.txt"});
    EXPECT_EQ(ReadText(Dir / "out" / "naïve café.txt"), "western");

    // A name the code page cannot hold is refused; another code page can hold it.
    WriteAll(Dir / "c" / "жук.txt", "cyrillic");
    r = Run({"create", "-o", "c.1", "c"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "qarv: cannot store жук.txt: code page 1252 has no character for part of the name\n");
    ASSERT_EQ(Run({"create", "--codepage", "1251", "-o", "c.1", "c"}).ExitCode, 0);
    EXPECT_EQ(FindMember(ReadText(Dir / "c.1"), "\xE6\xF3\xEA.txt").OriginalSize, 8u);
    r = Run({"list", "--codepage", "1251", "--json", "c.1"});
    EXPECT_EQ(json::parse(r.Out)["Members"][0]["FileName"], "жук.txt");

    // The archive records its code page: every reader converts with it
    // unless told otherwise.
    EXPECT_EQ(ListJson("c.1")["CodePage"], 1251);
    EXPECT_EQ(ListJson("c.1")["Members"][0]["FileName"], "жук.txt");
    r = Run({"extract", "c.1", "-d", "c-out"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Listing(Dir / "c-out"), std::vector<std::string>{"жук.txt"});
    EXPECT_EQ(ListJson("w.1")["CodePage"], 1252);
}

// --wait is recorded where readers that do not know it never look, and shown.
TEST_F(Tool, WaitingIsTheMediumsChoiceAndListed) {
    WriteAll(Dir / "install.exe", "installer");
    ASSERT_EQ(Run({"create", "-q", "-o", "classic.1", "install.exe"}).ExitCode, 0);
    ASSERT_EQ(Run({"create", "-q", "--wait", "-o", "wait.1", "install.exe"}).ExitCode, 0);

    EXPECT_FALSE(ListJson("classic.1")["WaitForInstaller"].get<bool>());
    EXPECT_TRUE(ListJson("wait.1")["WaitForInstaller"].get<bool>());
    const std::string note =
        "The Windows loader waits for the installer, ends with its exit code and removes its folder.\n";
    EXPECT_EQ(Run({"list", "classic.1"}).Out.find(note), std::string::npos);
    const RunResult listed = Run({"list", "wait.1"});
    EXPECT_GE(listed.Out.size(), note.size());
    EXPECT_EQ(listed.Out.substr(listed.Out.size() - note.size()), note);
    // Both read and test alike: only the last record's link differs.
    EXPECT_EQ(Run({"test", "-q", "wait.1"}).ExitCode, 0);
    const std::string classic = ReadText(Dir / "classic.1");
    const std::string waiting = ReadText(Dir / "wait.1");
    ASSERT_EQ(classic.size(), waiting.size());
    // One member: its record at offset 5, its link 124 bytes into it.
    constexpr std::size_t kLastLink = 5 + 124;
    for (std::size_t i = 0; i < classic.size(); ++i) {
        if (i >= kLastLink && i < kLastLink + 4) continue;
        EXPECT_EQ(classic[i], waiting[i]) << "byte " << i;
    }
    EXPECT_NE(classic.substr(kLastLink, 4), waiting.substr(kLastLink, 4));
}

}  // namespace
}  // namespace qarv::test
