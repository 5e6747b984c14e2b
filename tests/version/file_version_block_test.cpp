// A file's version information by translation, and its fixed file version:
// what `qarv verinfo` and `qarv create` read, through the default library
// (version.dll on Windows) and our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_files.hpp"
#include "support/pe_builder.hpp"
#include "rc_script.hpp"
#include "version/file_version_block.hpp"
#include "version_test_support.hpp"

namespace qarv {
namespace {

using test::GroupNode;
using test::TextNode;
using test::VersionNode;

// Calls is a reference: the library object must outlive every Library that names it.
struct Library {
    const char* Name;
    // Both hand out their texts in UTF-8.
    const platform::VersionLibrary& Calls;
};

std::vector<Library> Libraries() { return {{"default", DefaultVersionLibrary()}, {"own", OwnVersionLibrary()}}; }

// The expected values are parsed from the script each fixture was built from, so a changed script
// needs no change here. Both libraries must agree with it.
TEST(FileVersionBlock, ListsTheScriptsTranslationsAndReadsEachOnesTable) {
    QARV_REQUIRE_FIXTURES();
    for (const Library& library : Libraries()) {
        for (const test::FixtureFile& file : test::FixtureFiles()) {
            SCOPED_TRACE(std::string(file.Name) + " (" + library.Name + " library)");
            // A fixture without a script gets an empty RcScript, whose empty FileVersion stands
            // below for "no version information".
            const test::RcScript script = file.Script ? test::ReadRcScript(test::Fixture(file.Script)) : test::RcScript{};
            std::optional<FileVersionBlock> block = FileVersionBlock::Read(test::Fixture(file.Name), library.Calls);
            // Checked before the branch, so a file without version information must give an empty
            // text here too.
            EXPECT_EQ(FixedFileVersion(test::Fixture(file.Name)), script.FileVersion);
            if (script.FileVersion.empty()) {
                EXPECT_FALSE(block.has_value());
                continue;
            }
            // An ASSERT, since the block is dereferenced below.
            ASSERT_TRUE(block.has_value());
            // With no translations the loop below would pass without having compared a single
            // table.
            ASSERT_FALSE(script.Translations.empty());
            EXPECT_EQ(block->Translations(), script.Translations);
            for (const Translation& translation : script.Translations)
                test::ExpectStrings(block->InfoFor(translation), test::ExpectedStrings(file, translation),
                                    test::Identity, translation.Key());
        }
    }
}

// Version information built node by node, in a file of its own.
class BuiltFile {
public:
    // The image goes to disk because FileVersionBlock::Read and FixedFileVersion take a path.
    // Path() refers into this object, so keep it alive while the path is in use.
    explicit BuiltFile(const VersionNode& root) : FFile(test::BuildPe(test::Encode(root)).Bytes) {}
    [[nodiscard]] const std::string& Path() const { return FFile.Path(); }

private:
    test::TempFile FFile;
};

std::vector<std::uint8_t> FixedInfo() { return test::FixedFileInfo(0x00010002, 0x00030004, 0, 0, 4, 1, 0); }

// `pairs` is flat: language, code page, language, code page. Each word is stored low byte first,
// so 0x04B0 becomes B0 04, and the value's length counts bytes: three pairs make 12.
VersionNode TranslationList(std::vector<std::uint16_t> pairs) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t v : pairs) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    VersionNode list{u"Translation", false, bytes, static_cast<std::uint16_t>(bytes.size()), {}};
    return GroupNode(u"VarFileInfo", {list});
}

// A table's name is its translation in eight hex digits, language before code page: 040904E4 is
// {0x0409, 0x04E4}. Each table holds one text, enough to tell that it was found.
VersionNode Tables(std::vector<std::u16string> names) {
    std::vector<VersionNode> tables;
    for (auto& name : names) tables.push_back(GroupNode(std::move(name), {TextNode(u"CompanyName", u"Acme")}));
    return GroupNode(u"StringFileInfo", std::move(tables));
}

// The second case stores its tables in another order than it expects, so the order must come from
// the reader and not from the file; its 000004e4 also shows that letter case does not matter.
// Where a list has entries, it decides alone: 0407 04B0 is reported although it has no table, and
// its repetition is dropped. An empty list counts as no list.
TEST(FileVersionBlock, WithoutAListTheUsualTablesThatExistAreTheTranslations) {
    const struct {
        const char* name;
        VersionNode root;
        std::vector<Translation> expected;
    } cases[] = {
        {"one usual table", test::VersionRoot(FixedInfo(), {Tables({u"040904E4"})}), {{0x0409, 0x04E4}}},
        {"usual tables in the usual order",
         test::VersionRoot(FixedInfo(), {Tables({u"000004e4", u"040904E4", u"040904B0"})}),
         {{0x0409, 0x04B0}, {0x0409, 0x04E4}, {0x0000, 0x04E4}}},
        {"no usual table", test::VersionRoot(FixedInfo(), {Tables({u"040704E4"})}), {}},
        {"a list names each translation once, in its order",
         test::VersionRoot(FixedInfo(), {Tables({u"040904E4"}), TranslationList({0x0407, 0x04B0, 0x0409, 0x04E4, 0x0407, 0x04B0})}),
         {{0x0407, 0x04B0}, {0x0409, 0x04E4}}},
        {"an empty list", test::VersionRoot(FixedInfo(), {Tables({u"040904B0"}), TranslationList({})}), {{0x0409, 0x04B0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltFile file(c.root);
        std::optional<FileVersionBlock> block = FileVersionBlock::Read(file.Path(), OwnVersionLibrary());
        ASSERT_TRUE(block.has_value());
        EXPECT_EQ(block->Translations(), c.expected);
    }
}

TEST(FileVersionBlock, NeedsTheFixedInformation) {
    // The empty first argument leaves out the fixed information; the string table is the same as
    // in the other file, so only that block can make the difference.
    const BuiltFile noFixed(test::VersionRoot({}, {Tables({u"040904E4"})}));
    const BuiltFile withFixed(test::VersionRoot(FixedInfo(), {Tables({u"040904E4"})}));
    for (const Library& library : Libraries()) {
        SCOPED_TRACE(library.Name);
        EXPECT_FALSE(FileVersionBlock::Read(noFixed.Path(), library.Calls).has_value());
        // A file that cannot be found gives an empty optional, like one without version
        // information.
        EXPECT_FALSE(FileVersionBlock::Read("no-such-file.dll", library.Calls).has_value());
        std::optional<FileVersionBlock> block = FileVersionBlock::Read(withFixed.Path(), library.Calls);
        ASSERT_TRUE(block.has_value());
        const TVersionInfo info = block->InfoFor({0x0409, 0x04E4});
        EXPECT_EQ(info.FileVersion, "1.2.3.4");
        EXPECT_EQ(info.CompanyName, "Acme");
        // A translation without a table: the fixed information alone.
        EXPECT_EQ(block->InfoFor({0x0407, 0x04E4}).CompanyName, "");
        // The missing table costs only the string table's texts; the fixed version is still there.
        EXPECT_EQ(block->InfoFor({0x0407, 0x04E4}).FileVersion, "1.2.3.4");
    }
    EXPECT_EQ(FixedFileVersion(noFixed.Path()), "");
    EXPECT_EQ(FixedFileVersion(withFixed.Path()), "1.2.3.4");
    EXPECT_EQ(FixedFileVersion("no-such-file.dll"), "");
}

}  // namespace
}  // namespace qarv
