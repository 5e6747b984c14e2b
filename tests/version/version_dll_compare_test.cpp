// Windows only: our own PE reader, built for Windows, against the real
// version.dll, on every fixture and on system files. Texts are compared in
// the ANSI code page, where version.dll hands them out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/version_library.hpp"
#include "version/version_info_reader.hpp"
#include "fixture_files.hpp"
#include "version_test_support.hpp"

namespace qarv {
namespace {

using platform::VersionLibrary;

// One library's view of one file: its block, kept for queries.
class Reading {
public:
    // Follows the library's order of calls: ask for the size, make room, then fetch. A size of
    // zero leaves the block empty, and a failed fetch clears it again, so an empty FBlock stands
    // for both kinds of failure.
    Reading(const VersionLibrary& library, const std::string& file) : FLibrary(library) {
        std::uint32_t handle = 0;
        const std::uint32_t size = library.GetFileVersionInfoSizeA(file, handle);
        if (size == 0) return;
        FBlock.resize(size);
        if (!library.GetFileVersionInfoA(file, handle, size, FBlock.data())) FBlock.clear();
    }

    [[nodiscard]] bool HasBlock() const { return !FBlock.empty(); }

    // The bytes of a binary value; nothing when the query fails.
    std::optional<std::vector<std::uint8_t>> Binary(const std::string& path, std::size_t most) {
        const void* value = nullptr;
        std::uint32_t length = 0;
        // The block is tested first, so the library is never queried with an empty one.
        if (!HasBlock() || !FLibrary.VerQueryValueA(FBlock.data(), path, value, length)) return std::nullopt;
        const auto* bytes = static_cast<const std::uint8_t*>(value);
        // Copies the smaller of the reported length and the caller's limit, so a value shorter
        // than the limit is not read past its end.
        return std::vector<std::uint8_t>(bytes, bytes + std::min<std::size_t>(length, most));
    }

    // A text up to its zero byte; nothing when the query fails.
    std::optional<std::string> Text(const std::string& path) {
        const void* value = nullptr;
        std::uint32_t length = 0;
        if (!HasBlock() || !FLibrary.VerQueryValueA(FBlock.data(), path, value, length)) return std::nullopt;
        return std::string(static_cast<const char*>(value));
    }

private:
    // Held by reference, so the library must outlive the reading.
    const VersionLibrary& FLibrary;
    std::vector<std::uint8_t> FBlock;
};

std::vector<std::string> FilesToCompare() {
    std::vector<std::string> files;
    for (const test::FixtureFile& fixture : test::FixtureFiles()) files.push_back(test::Fixture(fixture.Name));
    for (const char* name : {"kernel32.dll", "comctl32.dll", "user32.dll", "version.dll", "shell32.dll",
                             "msvcrt.dll", "notepad.exe", "regedit.exe", "cmd.exe"}) {
        const std::string path = std::string("C:\\windows\\system32\\") + name;
        // Not every Windows installation has all of these, so a missing one is left out and does
        // not fail the test.
        if (std::filesystem::exists(path)) files.push_back(path);
    }
    return files;
}

TEST(VersionDll, OurReaderAnswersAsVersionDllDoes) {
    QARV_REQUIRE_FIXTURES();
    // The last two keys are there for the lookup itself: one is CompanyName in other letter case,
    // the other must fail in both libraries alike.
    const std::vector<std::string> keys = {"Comments",        "CompanyName",      "FileDescription", "FileVersion",
                                           "InternalName",    "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
                                           "PrivateBuild",    "ProductName",      "ProductVersion",  "SpecialBuild",
                                           "companyname",     "NoSuchKey"};
    // version.dll, the system's own library.
    ASSERT_NE(platform::SystemVersionLibrary(), nullptr);
    const VersionLibrary& versionDll = *platform::SystemVersionLibrary();
    int systemFiles = 0;
    for (const std::string& file : FilesToCompare()) {
        SCOPED_TRACE(file);
        // Searching backwards from position 0 can match only at the start, so this adds one for a
        // path that begins with the drive.
        systemFiles += file.rfind("C:", 0) == 0;
        Reading theirs(versionDll, file);
        Reading ours(OwnVersionLibrary(), file);
        // Both lacking a block counts as agreement, and there is then nothing to query. A block on
        // one side only ends the test here.
        ASSERT_EQ(ours.HasBlock(), theirs.HasBlock());
        if (!theirs.HasBlock()) continue;

        // The root path gives the fixed information, 52 bytes long. The optionals are compared
        // whole, so two failed queries are equal and a single failed one is a difference.
        EXPECT_EQ(ours.Binary("\\", 52), theirs.Binary("\\", 52));
        const auto translations = theirs.Binary("\\VarFileInfo\\Translation", 64);
        EXPECT_EQ(ours.Binary("\\VarFileInfo\\Translation", 64), translations);

        // These tables are asked for even when the file does not list them, so failing lookups are
        // compared too; the last repeats the first in lower case. The set keeps a listed
        // translation from being queried twice.
        std::set<std::string> tables = {"040904E4", "040904B0", "040704E4", "041904E3", "041103A4", "040904e4"};
        // Four bytes make one translation. The condition skips the loop when the query failed and
        // leaves out an incomplete last entry.
        for (std::size_t i = 0; translations && i + 4 <= translations->size(); i += 4) {
            const auto& t = *translations;
            char name[9];
            // Both words are stored low byte first, so each pair is swapped: the bytes 09 04 E4 04
            // give "040904E4". Eight digits and the closing zero fill the nine characters exactly.
            std::snprintf(name, sizeof name, "%02X%02X%02X%02X", t[i + 1], t[i], t[i + 3], t[i + 2]);
            tables.insert(name);
        }
        for (const std::string& table : tables) {
            for (const std::string& key : keys) {
                const std::string path = "\\StringFileInfo\\" + table + "\\" + key;
                const auto theirText = theirs.Text(path);
                const auto ourText = ours.Text(path);
                ASSERT_EQ(ourText.has_value(), theirText.has_value()) << path;
                if (ourText) {
                    EXPECT_EQ(*ourText, *theirText) << path;
                }
            }
        }

        // And the fifteen strings, in the default language and in every language of the file.
        std::vector<std::pair<TLanguage, TCharacterSet>> choices = {{TLanguage::lnUSEnglish, TCharacterSet::csMultilingual}};
        for (std::size_t i = 0; translations && i + 4 <= translations->size(); i += 4) {
            // The same four bytes as numbers: 09 04 gives 0x0409 and E4 04 gives 0x04E4, which is
            // 1252. A pair with no match in the two tables adds no choice.
            const auto id = static_cast<std::uint16_t>((*translations)[i] | (*translations)[i + 1] << 8);
            const auto page = static_cast<std::uint16_t>((*translations)[i + 2] | (*translations)[i + 3] << 8);
            for (const auto& l : kLanguages)
                for (const auto& c : kCharacterSets)
                    if (l.Id == id && c.Id == page) choices.emplace_back(l.Value, c.Value);
        }
        for (const auto& [language, characterSet] : choices) {
            TVersionInfo system, own;
            ReadVersionInfo(versionDll, file, language, characterSet, system);
            ReadVersionInfo(OwnVersionLibrary(), file, language, characterSet, own);
            // Each property carries a pointer to its member, so one loop compares every listed
            // property of both results.
            for (const auto& property : kVersionInfoProperties)
                EXPECT_EQ(own.*property.Member, system.*property.Member)
                    << kLanguages[static_cast<int>(language)].Name << " " << property.Name;
        }
    }
    // Without this the test could pass on the fixtures alone.
    EXPECT_GT(systemFiles, 0) << "no system files found to compare";
}

}  // namespace
}  // namespace qarv
