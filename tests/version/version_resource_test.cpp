#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "platform/ansi_text.hpp"
#include "platform/process_path.hpp"
#include "util/Exception.hpp"
#include "version/cmp_TVersion.hpp"
#include "version_test_support.hpp"

namespace qarv {
namespace {

using test::Fixture;
using L = TLanguage;
using C = TCharacterSet;
using Strings = std::map<std::string, std::string>;  // property -> text (UTF-8); unlisted ones are empty

struct FixtureCase {
    const char* file;
    TLanguage language;
    TCharacterSet characterSet;
    Strings expected;
};

const Strings kAppFixed = {{"FileVersion", "1.2.0.15"},
                           {"ProductVersion", "3.4.5.6"},
                           {"FileOS", "Windows NT with 32 bit Windows"},
                           {"FileType", "Application"}};
const Strings kAppFull = {{"Comment", "Built for the version tests"},
                          {"CompanyName", "Example Software Ltd."},
                          {"FileDescription", "Example application"},
                          {"FileVersion", "1.2.0.15"},  // the string table says 9.9.9.9
                          {"InternalName", "app"},
                          {"LegalCopyright", "Copyright (C) 2024 Example"},
                          {"LegalTradeMarks", "Example(TM)"},
                          {"OriginalFileName", "app.exe"},
                          {"PrivateBuild", "private 7"},
                          {"ProductName", "Example Suite"},
                          {"ProductVersion", "3.4 beta"},
                          {"SpecialBuild", "special 8"},
                          {"FileOS", "Windows NT with 32 bit Windows"},
                          {"FileType", "Application"}};
const Strings kMultiFixed = {{"FileVersion", "2.0.1.300"},
                             {"ProductVersion", "2.0.0.0"},
                             {"FileOS", "32 bit Windows"},
                             {"FileType", "Dynamic-Link Library"}};
const Strings kMultiGerman = {{"CompanyName", "Müller & Söhne GmbH"},
                              {"FileDescription", "Größenrechner"},
                              {"OriginalFileName", "groesse.dll"},  // stored as "OriginalFilename"
                              {"LegalTradeMarks", "Marke®"},        // stored as "legaltrademarks"
                              {"FileVersion", "2.0.1.300"},
                              {"ProductVersion", "2.0.0.0"},
                              {"FileOS", "32 bit Windows"},
                              {"FileType", "Dynamic-Link Library"}};
const Strings kUnicodeFixed = {{"FileVersion", "5.0.0.1"},
                               {"ProductVersion", "5.0.0.0"},
                               {"FileOS", "Windows NT with 32 bit Windows"},
                               {"FileType", "Application"}};

Strings With(Strings base, const Strings& more) {
    for (const auto& [name, text] : more) base[name] = text;
    return base;
}

Strings FixedOnly(const char* os, const char* type, const char* subtype) {
    return {{"FileVersion", "1.0.0.9"}, {"ProductVersion", "1.0.0.0"}, {"FileOS", os}, {"FileType", type},
            {"FileSubType", subtype}};
}

const FixtureCase kFixtureCases[] = {
    {"app64.exe", L::lnUSEnglish, C::csMultilingual, kAppFull},
    {"app32.exe", L::lnUSEnglish, C::csMultilingual, kAppFull},
    {"app64.exe", L::lnGerman, C::csMultilingual, kAppFixed},
    {"app64.exe", L::lnUSEnglish, C::csUnicode, kAppFixed},
    {"multilang.dll", L::lnUSEnglish, C::csMultilingual, kMultiFixed},
    {"multilang.dll", L::lnGerman, C::csMultilingual, kMultiGerman},
    {"multilang32.dll", L::lnGerman, C::csMultilingual, kMultiGerman},
    {"multilang.dll", L::lnGerman, C::csCyrillic, kMultiFixed},
    // The table is stored as "041904e3": the path matches without regard to case.
    {"multilang.dll", L::lnRussian, C::csCyrillic,
     With(kMultiFixed, {{"CompanyName", "Пример"}, {"ProductVersion", "2.0 русская"}})},
    {"multilang.dll", L::lnJapanese, C::csJapan,
     With(kMultiFixed, {{"CompanyName", "日本語の会社"}, {"ProductName", "製品"}})},
    {"unicode.exe", L::lnUSEnglish, C::csMultilingual, kUnicodeFixed},
    {"unicode.exe", L::lnUSEnglish, C::csUnicode,
     With(kUnicodeFixed, {{"CompanyName", "Unicode Table Inc."}, {"ProductVersion", "5.0 unicode"}})},
    {"sound.drv", L::lnUSEnglish, C::csMultilingual, FixedOnly("32 bit Windows with MS-Dos", "Device Driver", "Sound")},
    {"printer.drv", L::lnUSEnglish, C::csMultilingual, FixedOnly("Windows NT", "Device Driver", "Printer")},
    {"truetype.fon", L::lnUSEnglish, C::csMultilingual, FixedOnly("Windows 3.0 or later", "Font", "TrueType")},
    {"vxd.vxd", L::lnUSEnglish, C::csMultilingual, FixedOnly("16 bit OS/2", "Virtual Device Driver", "")},
    {"unknown6.bin", L::lnUSEnglish, C::csMultilingual, FixedOnly("Unknown", "Unknown", "")},
    {"static.lib", L::lnUSEnglish, C::csMultilingual,
     FixedOnly("32 bit OS/2 with Presentation Manager", "Static-Link Library", "")},
    {"plain.exe", L::lnUSEnglish, C::csMultilingual, {}},
    {"rcdata.exe", L::lnUSEnglish, C::csMultilingual, {}},
};

// Compares all fifteen strings; `encode` turns the expected UTF-8 into the library's encoding.
template <typename Encode>
void ExpectStrings(const TVersionInfo& info, const Strings& expected, Encode encode, const std::string& label) {
    for (const auto& property : kVersionInfoProperties) {
        const auto found = expected.find(std::string(property.Name));
        EXPECT_EQ(info.*property.Member, found == expected.end() ? "" : encode(found->second))
            << label << ": " << property.Name;
    }
}

TEST(TVersionResource, ReadsEveryFixtureInTheChosenLanguageAndCodePage) {
    QARV_REQUIRE_FIXTURES();
    TVersionResource resource;
    for (const auto& c : kFixtureCases) {
        const std::string label = std::string(c.file) + " " + std::string(kLanguages[static_cast<int>(c.language)].Name) +
                                  "/" + std::string(kCharacterSets[static_cast<int>(c.characterSet)].Name);
        resource.SetLanguage(c.language);
        resource.SetCharacterSet(c.characterSet);
        resource.SetFileName(Fixture(c.file));
        // The system's library hands out texts in the system's encoding.
        ExpectStrings(resource.VersionInfo(), c.expected, platform::Utf8ToAnsi, label);

        // Our own reader, on every system, in UTF-8.
        TVersionInfo own;
        ReadVersionInfo(OwnVersionLibrary(), Fixture(c.file), c.language, c.characterSet, own);
        ExpectStrings(own, c.expected, [](const std::string& s) { return s; }, label + " (own reader)");
    }
}

TEST(TVersionResource, FilesWithoutVersionInformationGiveEmptyStrings) {
    const std::uint8_t text[] = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'E', '\n'};
    const std::uint8_t mzOnly[] = {'M', 'Z', 0, 0};
    const test::TempFile textFile(text), mzFile(mzOnly), emptyFile({});
    TVersionResource resource;
    for (const std::string& name : {std::string(), std::string("no-such-file.exe"), std::string("."),
                                    textFile.Path(), mzFile.Path(), emptyFile.Path()}) {
        resource.SetFileName(name);
        EXPECT_TRUE(test::AllEmpty(resource.VersionInfo())) << '"' << name << '"';
    }
}

TEST(TVersionResource, StartsOnTheProgramsOwnFile) {
    const std::string own = platform::ProgramFilePath();
    ASSERT_FALSE(own.empty());
    TVersionResource resource;
    EXPECT_EQ(resource.FileName(), own);
    EXPECT_FALSE(resource.StoreFileName());
    EXPECT_EQ(resource.Language(), TLanguage::lnUSEnglish);
    EXPECT_EQ(resource.CharacterSet(), TCharacterSet::csMultilingual);

    resource.SetFileName("elsewhere.exe");
    EXPECT_TRUE(resource.StoreFileName());
    resource.SetFileName(own);
    EXPECT_FALSE(resource.StoreFileName());
    // A difference in letter case alone counts as another file name.
    std::string otherCase = own;
    const auto letter = otherCase.find_last_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_NE(letter, std::string::npos);
    otherCase[letter] = static_cast<char>(otherCase[letter] ^ 0x20);
    resource.SetFileName(otherCase);
    EXPECT_TRUE(resource.StoreFileName());
}

TEST(TVersionResource, EverySetterReadsTheFileAgainEvenWithTheSameValue) {
    QARV_REQUIRE_FIXTURES();
    const auto app = test::ReadBytes(Fixture("app64.exe"));
    const auto unicode = test::ReadBytes(Fixture("unicode.exe"));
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
    TVersionResource resource;
    resource.SetFileName(Fixture("app64.exe"));
    ASSERT_EQ(resource.VersionInfo().CompanyName, "Example Software Ltd.");

    const auto expectRaisedWithFixedOnly = [&](auto set) {
        try {
            set();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "");
        }
        ExpectStrings(resource.VersionInfo(), kAppFixed, [](const std::string& s) { return s; }, "after raise");
    };
    expectRaisedWithFixedOnly([&] { resource.SetLanguage(static_cast<TLanguage>(45)); });
    resource.SetLanguage(TLanguage::lnUSEnglish);
    expectRaisedWithFixedOnly([&] { resource.SetCharacterSet(static_cast<TCharacterSet>(12)); });

    // A file without version information never gets as far as the string table.
    resource.SetFileName(Fixture("plain.exe"));
    EXPECT_TRUE(test::AllEmpty(resource.VersionInfo()));
}

}  // namespace
}  // namespace qarv
