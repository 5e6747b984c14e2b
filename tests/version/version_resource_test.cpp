/*
 * Checks the version component and our own reader against the texts written in the fixtures'
 * resource scripts. The parameterised suite takes each pairing of file, language and character
 * set, works out the expected strings from the script and holds both readings to them. The tests
 * after it follow the component's state: it starts on the program's own file, each setter reads
 * the file again at once, and a value outside its enumeration raises once the fixed information is
 * in place. Tests that need the fixture files ask for them first.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/process_path.hpp"
#include "util/Exception.hpp"
#include "version/cmp_TVersion.hpp"
#include "fixture_files.hpp"
#include "version_test_support.hpp"

namespace qarv {
namespace {

using test::Fixture;
using test::Strings;
using L = TLanguage;
using C = TCharacterSet;

// The file name is only pointed to, so it must last from the registration of the suite until its
// tests have run.
struct FixtureCase {
    const char* file;
    TLanguage language;
    TCharacterSet characterSet;
};

// Each fixture in the default language and code page, and in those of the
// string tables; the tables' names and keys are spelt in other letter cases
// in multilang.rc.
std::vector<FixtureCase> FixtureCases() {
    std::vector<FixtureCase> cases;
    for (const test::FixtureFile& file : test::FixtureFiles())
        cases.push_back({file.Name, L::lnUSEnglish, C::csMultilingual});
    // app64.exe has no German string table, so its German case expects the fixed information
    // alone.
    cases.insert(cases.end(), {
                                  {"app64.exe", L::lnGerman, C::csMultilingual},
                                  {"app64.exe", L::lnUSEnglish, C::csUnicode},
                                  {"multilang.dll", L::lnGerman, C::csMultilingual},
                                  {"multilang32.dll", L::lnGerman, C::csMultilingual},
                                  {"multilang.dll", L::lnGerman, C::csCyrillic},
                                  {"multilang.dll", L::lnRussian, C::csCyrillic},
                                  {"multilang.dll", L::lnJapanese, C::csJapan},
                                  {"unicode.exe", L::lnUSEnglish, C::csUnicode},
                              });
    return cases;
}

std::string Described(const FixtureCase& c) {
    // The enumeration values serve as indexes into the tables, which works because entry i
    // describes ordinal i. The text also becomes the test's name, and those must differ within a
    // suite: multilang.dll comes up with several pairs, so the file name would not be enough.
    return std::string(c.file) + " " + std::string(kLanguages[static_cast<int>(c.language)].Name) + " " +
           std::string(kCharacterSets[static_cast<int>(c.characterSet)].Name);
}

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// FixtureCase. A failing case is then printed in words and not as raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* out) { *out << Described(c); }

// Turns the component's enumeration values into the numbers the scripts use: lnGerman with
// csMultilingual becomes 0x0407 with 1252. The values must lie inside their enumerations, as the
// lookups raise otherwise.
Strings Expected(const char* file, TLanguage language, TCharacterSet characterSet) {
    return test::ExpectedStrings(test::FixtureFileNamed(file),
                                 {LanguageToId(language), CharacterSetToCodePage(characterSet)});
}

class FixtureReading : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureReading, GivesWhatTheResourceScriptSays) {
    QARV_REQUIRE_FIXTURES();
    const FixtureCase& c = GetParam();
    const Strings expected = Expected(c.file, c.language, c.characterSet);
    TVersionResource resource;
    // First a file with every string filled: none of them may stay behind.
    resource.SetFileName(Fixture("app64.exe"));
    // The pair is set while app64.exe is still loaded, so the last SetFileName reads the file
    // under test with both choices already in force.
    resource.SetLanguage(c.language);
    resource.SetCharacterSet(c.characterSet);
    resource.SetFileName(Fixture(c.file));
    // The system's library hands out its texts in UTF-8 too.
    test::ExpectStrings(resource.VersionInfo(), expected, test::Identity, "component");

    // Our own reader, on every system, in UTF-8.
    TVersionInfo own;
    // Calls the reader directly into a fresh result, without the component and its state.
    ReadVersionInfo(OwnVersionLibrary(), Fixture(c.file), c.language, c.characterSet, own);
    test::ExpectStrings(own, expected, test::Identity, "own reader");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureReading, ::testing::ValuesIn(FixtureCases()),
                         [](const auto& param) { return test::CaseName(Described(param.param)); });

// The rules the scripts' texts are read by, stated once in plain words.
TEST(TVersionResource, FileVersionIsTheFixedOneAndProductVersionTheTablesWhenItHasOne) {
    QARV_REQUIRE_FIXTURES();
    TVersionResource resource;
    resource.SetFileName(Fixture("app64.exe"));
    EXPECT_EQ(resource.VersionInfo().FileVersion, "1.2.0.15");  // the string table says 9.9.9.9
    EXPECT_EQ(resource.VersionInfo().ProductVersion, "3.4 beta");  // the fixed one is 3.4.5.6
    // No SetFileName is needed after this; changing the language reads the file again by itself.
    resource.SetLanguage(L::lnGerman);
    EXPECT_EQ(resource.VersionInfo().ProductVersion, "3.4.5.6");  // no German table
}

TEST(TVersionResource, FilesWithoutVersionInformationGiveEmptyStrings) {
    const std::uint8_t text[] = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'E', '\n'};
    // Has the right first two bytes but ends long before the place where the header gives the
    // offset of the PE part.
    const std::uint8_t mzOnly[] = {'M', 'Z', 0, 0};
    const test::TempFile textFile(text), mzFile(mzOnly), emptyFile({});
    TVersionResource resource;
    // An empty name, a missing file and a directory come first, then three files that exist but
    // hold no readable image. None of them may raise.
    for (const std::string& name : {std::string(), std::string("no-such-file.exe"), std::string("."),
                                    textFile.Path(), mzFile.Path(), emptyFile.Path()}) {
        resource.SetFileName(name);
        EXPECT_TRUE(test::AllEmpty(resource.VersionInfo())) << '"' << name << '"';
    }
}

TEST(TVersionResource, StartsOnTheProgramsOwnFile) {
    const std::string own = platform::ProgramFilePath();
    // The comparisons below would say little if the path could not be found out, so that ends the
    // test.
    ASSERT_FALSE(own.empty());
    TVersionResource resource;
    EXPECT_EQ(resource.FileName(), own);
    // StoreFileName tells whether the name differs from the program's own path; setting that path
    // again makes it false once more.
    EXPECT_FALSE(resource.StoreFileName());
    EXPECT_EQ(resource.Language(), TLanguage::lnUSEnglish);
    EXPECT_EQ(resource.CharacterSet(), TCharacterSet::csMultilingual);

    resource.SetFileName("elsewhere.exe");
    EXPECT_TRUE(resource.StoreFileName());
    resource.SetFileName(own);
    EXPECT_FALSE(resource.StoreFileName());
    // A difference in letter case alone counts as another file name.
    std::string otherCase = own;
    // Takes the last ASCII letter, since only a letter has another case to change to.
    const auto letter = otherCase.find_last_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_NE(letter, std::string::npos);
    // Upper and lower case differ in this one bit in ASCII: 'e' is 0x65 and becomes 'E', 0x45.
    otherCase[letter] = static_cast<char>(otherCase[letter] ^ 0x20);
    resource.SetFileName(otherCase);
    EXPECT_TRUE(resource.StoreFileName());
}

TEST(TVersionResource, EverySetterReadsTheFileAgainEvenWithTheSameValue) {
    QARV_REQUIRE_FIXTURES();
    const auto app = test::ReadBytes(Fixture("app64.exe"));
    const auto unicode = test::ReadBytes(Fixture("unicode.exe"));
    // The path stays the same throughout while the contents are replaced, so a changed answer can
    // come only from a new reading.
    const test::TempFile file(app);
    TVersionResource resource;
    resource.SetFileName(file.Path());
    EXPECT_EQ(resource.VersionInfo().FileVersion, "1.2.0.15");

    file.Write(unicode);
    resource.SetLanguage(resource.Language());
    EXPECT_EQ(resource.VersionInfo().FileVersion, "5.0.0.1");
    file.Write(app);
    resource.SetCharacterSet(resource.CharacterSet());
    EXPECT_EQ(resource.VersionInfo().FileVersion, "1.2.0.15");
    file.Write({});
    resource.SetFileName(file.Path());
    EXPECT_TRUE(test::AllEmpty(resource.VersionInfo()));
}

TEST(TVersionResource, ALanguageOrCharacterSetOutsideItsEnumerationRaisesAfterTheFixedInformation) {
    QARV_REQUIRE_FIXTURES();
    // With no German table in app64.exe, the expected strings for German are just what the fixed
    // information supplies.
    const Strings fixedOnly = Expected("app64.exe", L::lnGerman, C::csMultilingual);
    TVersionResource resource;
    resource.SetFileName(Fixture("app64.exe"));
    // Shows that a text from the string table is present before the raise, so the later check
    // proves that it was removed.
    ASSERT_EQ(resource.VersionInfo().CompanyName, Expected("app64.exe", L::lnUSEnglish, C::csMultilingual).at("CompanyName"));

    const auto expectRaisedWithFixedOnly = [&](auto set) {
        try {
            set();
            // This does not end the test, so the strings are still compared when nothing was
            // raised.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "");
        }
        test::ExpectStrings(resource.VersionInfo(), fixedOnly, test::Identity, "after raise");
    };
    expectRaisedWithFixedOnly([&] { resource.SetLanguage(static_cast<TLanguage>(45)); });
    // Puts a valid language back and fills the strings again, so the next raise can come only from
    // the character set.
    resource.SetLanguage(TLanguage::lnUSEnglish);
    expectRaisedWithFixedOnly([&] { resource.SetCharacterSet(static_cast<TCharacterSet>(12)); });

    // A file without version information never gets as far as the string table.
    resource.SetFileName(Fixture("plain.exe"));
    EXPECT_TRUE(test::AllEmpty(resource.VersionInfo()));
}

}  // namespace
}  // namespace qarv
