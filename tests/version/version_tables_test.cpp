// The tables behind the version component, tested by what must hold of them
// and against the names Windows and the fixtures use; the exact texts of the
// fixed information are checked by reading the fixtures (version_resource_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rc_script.hpp"
#include "util/Exception.hpp"
#include "version/TVersionInfo.hpp"
#include "version/version_tables.hpp"
#include "version/version_texts.hpp"
#include "version_test_support.hpp"

namespace qarv {
namespace {

// Whether the names share a run of five letters or more.
bool ShareAWord(std::string_view a, std::string_view b) {
    // Adding the run to i, and not subtracting it from the size, keeps the unsigned arithmetic
    // from wrapping round for names shorter than five letters; those simply share nothing. Letter
    // case counts. "SwissGerman" and "German" meet in "Germa".
    constexpr std::size_t kRun = 5;
    for (std::size_t i = 0; i + kRun <= a.size(); ++i)
        if (b.find(a.substr(i, kRun)) != std::string_view::npos) return true;
    return false;
}

// The type of the lookup's parameter is taken from the table's Value field, so a table can be
// passed only with the lookup for its own enumeration.
template <typename Table>
void ExpectEntryIDescribesOrdinalI(const Table& table, std::string_view prefix, std::uint16_t (*lookup)(decltype(table[0].Value))) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].Name);
        // Other code indexes the table with the enumeration value itself, so an entry added or
        // moved out of place would silently give another entry's name and number.
        EXPECT_EQ(static_cast<std::size_t>(table[i].Value), i);
        EXPECT_EQ(lookup(table[i].Value), table[i].Id);
        EXPECT_TRUE(table[i].Name.starts_with(prefix));
        // Inserting gives false in second when the name is already there.
        EXPECT_TRUE(names.insert(table[i].Name).second) << "named twice";
        // In ascending order, so every identifier selects one value.
        if (i > 0) {
            // Strictly less, so equal neighbours fail as well.
            EXPECT_LT(table[i - 1].Id, table[i].Id);
        }
    }
}

TEST(VersionTables, EntryIDescribesOrdinalIWhatTheLookupAnswersInAscendingOrder) {
    ExpectEntryIDescribesOrdinalI(kLanguages, "ln", &LanguageToId);
    ExpectEntryIDescribesOrdinalI(kCharacterSets, "cs", &CharacterSetToCodePage);
}

// A Windows language identifier: the primary language in the low 10 bits, the
// sublanguage in the high 6.
TEST(VersionTables, LanguagesArePrimaryLanguagesOneToThirtyThreeThenFurtherSublanguagesOfThem) {
    constexpr std::uint16_t kDefaultSublanguage = 1;
    // Filled by the first 33 entries and consulted by the later ones, which is why the loop has to
    // run in table order.
    std::set<std::uint16_t> primaries;
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        const std::uint16_t id = kLanguages[i].Id;
        // German is 0x0407: the low ten bits give 7 and the rest 1. Swiss German, 0x0807, gives
        // the same 7 but sublanguage 2.
        const auto primary = static_cast<std::uint16_t>(id & 0x3FF);
        const auto sublanguage = static_cast<std::uint16_t>(id >> 10);
        if (i < 33) {
            // Entry 6, for example, must have primary language 7, as German has.
            EXPECT_EQ(primary, i + 1) << kLanguages[i].Name;
            EXPECT_EQ(sublanguage, kDefaultSublanguage) << kLanguages[i].Name;
            primaries.insert(primary);
        } else {
            EXPECT_GT(sublanguage, kDefaultSublanguage) << kLanguages[i].Name;
            // The failure is only recorded, so the test below is needed before the primary
            // language is used as an index.
            EXPECT_TRUE(primaries.contains(primary)) << kLanguages[i].Name << ": a primary language not listed";
            // Named after its primary language: lnSwissGerman after lnGerman,
            // lnSerboCroatian after lnCroatoSerbian.
            if (primaries.contains(primary)) {
                // Primary language n stands at index n - 1, as the first branch has checked. Both
                // names lose their "ln" before the comparison, so the prefix cannot become part of
                // a shared run.
                EXPECT_TRUE(ShareAWord(kLanguages[i].Name.substr(2), kLanguages[primary - 1].Name.substr(2)))
                    << kLanguages[i].Name << " and " << kLanguages[primary - 1].Name;
            }
        }
    }
}

// The code page of no particular character set first, then the double-byte
// code pages of East Asia, Unicode, and the Windows ANSI code pages from 1250.
TEST(VersionTables, CodePagesAreNoneTheEastAsianOnesUnicodeThenTheAnsiOnes) {
    // The position of csUnicode divides the table: the East Asian pages lie between entry 0 and
    // it, the ANSI ones after it.
    const auto unicode = static_cast<std::size_t>(TCharacterSet::csUnicode);
    EXPECT_EQ(CharacterSetToCodePage(TCharacterSet::csASCII), 0);
    EXPECT_EQ(kCharacterSets[unicode].Id, 1200);
    for (std::size_t i = 1; i < unicode; ++i) {
        // Only the range is required here; csJapan with 932 is one that falls into it.
        EXPECT_GE(kCharacterSets[i].Id, 900) << kCharacterSets[i].Name;
        EXPECT_LT(kCharacterSets[i].Id, 1000) << kCharacterSets[i].Name;
    }
    // The first entry after csUnicode must be 1250, the next 1251 and the third 1252, without a
    // gap. A code page added out of turn fails here.
    for (std::size_t i = unicode + 1; i < kCharacterSets.size(); ++i)
        EXPECT_EQ(kCharacterSets[i].Id, 1250 + (i - unicode - 1)) << kCharacterSets[i].Name;
}

// The fixtures' translations, by the names the tables give them (the scripts
// name them in their comments and block names).
TEST(VersionTables, TheFixturesTranslationsHaveTheirWindowsNames) {
    const struct {
        Translation translation;
        TLanguage language;
        TCharacterSet characterSet;
    } cases[] = {
        {{0x0409, 1252}, TLanguage::lnUSEnglish, TCharacterSet::csMultilingual},
        {{0x0409, 1200}, TLanguage::lnUSEnglish, TCharacterSet::csUnicode},
        {{0x0407, 1252}, TLanguage::lnGerman, TCharacterSet::csMultilingual},
        {{0x0419, 1251}, TLanguage::lnRussian, TCharacterSet::csCyrillic},
        {{0x0411, 932}, TLanguage::lnJapanese, TCharacterSet::csJapan},
    };
    // The translations of all four scripts go into one list, where repeats do no harm because it
    // is only searched.
    std::vector<Translation> listed;
    for (const char* script : {"app.rc", "fixed.rc", "multilang.rc", "unicode.rc"}) {
        const auto translations = test::ReadRcScript(test::Fixture(script)).Translations;
        listed.insert(listed.end(), translations.begin(), translations.end());
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translation.Key());
        // Guards the expectations themselves: a pair that no script uses any longer is reported
        // instead of being tested for nothing.
        EXPECT_NE(std::find(listed.begin(), listed.end(), c.translation), listed.end()) << "no fixture lists it";
        EXPECT_EQ(LanguageToId(c.language), c.translation.Language);
        EXPECT_EQ(CharacterSetToCodePage(c.characterSet), c.translation.CodePage);
    }
    // The other direction: whatever a script lists must have a value in both tables, or the
    // component could not be asked for it. A new translation in a script may therefore need a new
    // entry.
    for (const Translation& t : listed) {
        EXPECT_TRUE(std::any_of(kLanguages.begin(), kLanguages.end(), [&](const auto& e) { return e.Id == t.Language; }))
            << t.Key();
        EXPECT_TRUE(std::any_of(kCharacterSets.begin(), kCharacterSets.end(), [&](const auto& e) { return e.Id == t.CodePage; }))
            << t.Key();
    }
}

TEST(VersionTables, ValuesOutsideTheEnumerationsRaiseWithAnEmptyMessage) {
    // The cast compiles for numbers that name no value, so the lookup has to find them out at run
    // time. The failure line is reached only when the call returned.
    for (int ordinal : {45, 200, 255}) {
        try {
            (void)LanguageToId(static_cast<TLanguage>(ordinal));
            ADD_FAILURE() << "no exception for language " << ordinal;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "");
        }
    }
    // The same for character sets, which have fewer values.
    for (int ordinal : {12, 255}) {
        try {
            (void)CharacterSetToCodePage(static_cast<TCharacterSet>(ordinal));
            ADD_FAILURE() << "no exception for character set " << ordinal;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "");
        }
    }
}

TEST(VersionInfoProperties, TheStringTableKeysAreThoseOfACompleteTableButFileVersion) {
    const auto tables = test::ReadRcScript(test::Fixture("app.rc")).Tables;
    // Asserted because the first table is used without a further check, and with several it would
    // not be clear which one is meant.
    ASSERT_EQ(tables.size(), 1u);
    std::set<std::string> keys;
    for (const auto& [key, text] : tables.begin()->second) keys.insert(key);
    keys.erase("FileVersion");  // the property is always the fixed one
    // Properties without a key take nothing from the string table and are passed over. As the two
    // sets must be equal, a key missing on either side fails, and so would a key given to the
    // FileVersion property.
    std::set<std::string> tableKeys;
    for (const auto& property : kVersionInfoProperties)
        if (!property.TableKey.empty()) tableKeys.insert(std::string(property.TableKey));
    EXPECT_EQ(tableKeys, keys);
}

TEST(VersionInfoProperties, EachNamesItsOwnMember) {
    TVersionInfo info;
    // Appends instead of assigning, so two properties that point to the same member show up: it
    // would hold both names run together, and the member left out would stay empty.
    for (const auto& property : kVersionInfoProperties) info.*property.Member += std::string(property.Name);
    EXPECT_EQ(info.Comment, "Comment");
    EXPECT_EQ(info.CompanyName, "CompanyName");
    EXPECT_EQ(info.FileDescription, "FileDescription");
    EXPECT_EQ(info.FileVersion, "FileVersion");
    EXPECT_EQ(info.InternalName, "InternalName");
    EXPECT_EQ(info.LegalCopyright, "LegalCopyright");
    EXPECT_EQ(info.LegalTradeMarks, "LegalTradeMarks");
    EXPECT_EQ(info.OriginalFileName, "OriginalFileName");
    EXPECT_EQ(info.PrivateBuild, "PrivateBuild");
    EXPECT_EQ(info.ProductName, "ProductName");
    EXPECT_EQ(info.ProductVersion, "ProductVersion");
    EXPECT_EQ(info.SpecialBuild, "SpecialBuild");
    EXPECT_EQ(info.FileOS, "FileOS");
    EXPECT_EQ(info.FileType, "FileType");
    EXPECT_EQ(info.FileSubType, "FileSubType");
}

// The values Windows names: VOS_* for the target system, VFT_* for the type.
constexpr std::uint32_t kNamedFileOS[] = {
    0x1,      // VOS__WINDOWS16
    0x2,      // VOS__PM16
    0x3,      // VOS__PM32
    0x4,      // VOS__WINDOWS32
    0x10000,  // VOS_DOS
    0x10001,  // VOS_DOS_WINDOWS16
    0x10004,  // VOS_DOS_WINDOWS32
    0x20000,  // VOS_OS216
    0x20002,  // VOS_OS216_PM16
    0x30000,  // VOS_OS232
    0x30003,  // VOS_OS232_PM32
    0x40000,  // VOS_NT
    0x40004,  // VOS_NT_WINDOWS32
};
// The numbers are not consecutive: 0 and 6 are missing and are tested below as unknown.
constexpr std::uint32_t kNamedFileTypes[] = {1 /* VFT_APP */, 2 /* VFT_DLL */, 3 /* VFT_DRV */,
                                             4 /* VFT_FONT */, 5 /* VFT_VXD */, 7 /* VFT_STATIC_LIB */};
// The two file types for which a subtype has a meaning.
constexpr std::uint32_t kDriver = 3, kFont = 4;

// Taking the array by reference lets the compiler work out its length, so an entry added to a list
// is searched without further changes.
template <std::size_t N>
bool Named(const std::uint32_t (&named)[N], std::uint32_t value) {
    return std::find(std::begin(named), std::end(named), value) != std::end(named);
}

// Works in both directions: the listed values need distinct texts, and the values around them must
// give "Unknown". A newly supported value has to be added to kNamedFileOS, or the second half
// fails.
TEST(VersionTexts, EveryNamedTargetSystemHasATextOfItsOwnAndNoOtherValueHasOne) {
    std::set<std::string_view> texts;
    for (const std::uint32_t value : kNamedFileOS) {
        EXPECT_NE(FileOSText(value), "Unknown") << std::hex << value;
        EXPECT_TRUE(texts.insert(FileOSText(value)).second) << std::hex << value << ": a text of another value";
    }
    // Every pair of an MS-DOS, OS/2 or NT base and a Windows or Presentation
    // Manager layer (VOS_WINCE 0x50000 and beyond included), and the extremes.
    for (std::uint32_t base = 0; base <= 6; ++base)
        for (std::uint32_t layer = 0; layer <= 6; ++layer) {
            // The shift is done before the or: base 1 and layer 4 give 0x10004, which is named and
            // so skipped, while base 5 and layer 0 give 0x50000, which must be unknown. Zero is
            // among the pairs and must be unknown too.
            const std::uint32_t value = base << 16 | layer;
            if (!Named(kNamedFileOS, value)) {
                EXPECT_EQ(FileOSText(value), "Unknown") << std::hex << value;
            }
        }
    // A known base does not rescue an unknown layer: 0x1FFFF must not be answered with the text
    // for MS-DOS.
    for (const std::uint32_t value : {0xFFFFu, 0x10000u | 0xFFFFu, 0xFFFF0000u, 0xFFFFFFFFu})
        EXPECT_EQ(FileOSText(value), "Unknown") << std::hex << value;
}

TEST(VersionTexts, ATargetSystemWithALayerNamesTheBaseSystem) {
    for (const std::uint32_t value : kNamedFileOS) {
        // The high half is the base system and the low half the layer on it, so 0x10004 has the
        // base 0x10000.
        const std::uint32_t base = value & 0xFFFF0000u;
        // Passes over values with no base, such as 0x4, and those that are a base alone, such as
        // 0x40000, since neither joins two names.
        if (base == 0 || base == value) continue;
        const std::string_view text = FileOSText(value);
        // The text of the base is looked up and not written out here, so rewording it in one place
        // only is noticed.
        EXPECT_NE(text.find(FileOSText(base)), std::string_view::npos) << text;
        EXPECT_NE(text.find(" with "), std::string_view::npos) << text;
    }
}

TEST(VersionTexts, EveryNamedFileTypeHasATextOfItsOwnAndNoOtherValueHasOne) {
    std::set<std::string_view> texts;
    for (const std::uint32_t value : kNamedFileTypes) {
        EXPECT_NE(FileTypeText(value), "Unknown") << value;
        // The insertion fails when an earlier type already has this text.
        EXPECT_TRUE(texts.insert(FileTypeText(value)).second) << value << ": a text of another value";
    }
    // 6 lies in the gap between the named types 5 and 7; the others lie below and above the list.
    for (std::uint32_t value : {0u /* VFT_UNKNOWN */, 6u, 8u, 0x100u, 0xFFFFFFFFu})
        EXPECT_EQ(FileTypeText(value), "Unknown") << value;
}

// VFT2_DRV_* and VFT2_FONT_*: each text begins with the last part of its
// Windows name (VFT2_DRV_COMM: "Communications").
TEST(VersionTexts, DriverAndFontSubtypesAreNamedAsWindowsNamesThem) {
    // A name's place in its list is its subtype number, so the order matters: "COMM" stands tenth
    // and is checked as driver subtype 10.
    const struct {
        std::uint32_t type;
        std::vector<std::string_view> names;  // subtype 1, 2, ...
    } kinds[] = {
        {kDriver, {"PRINTER", "KEYBOARD", "LANGUAGE", "DISPLAY", "MOUSE", "NETWORK", "SYSTEM", "INSTALLABLE", "SOUND",
                   "COMM"}},
        {kFont, {"RASTER", "VECTOR", "TRUETYPE"}},
    };
    for (const auto& kind : kinds) {
        // Subtypes count from 1 and the vector from 0, hence the index one lower.
        for (std::uint32_t subtype = 1; subtype <= kind.names.size(); ++subtype) {
            // The text is copied because it is changed to upper case for the comparison.
            std::string text(FileSubTypeText(kind.type, subtype));
            // The parameter is an unsigned char because toupper is undefined for negative values
            // other than EOF, which a plain char may hold.
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            EXPECT_TRUE(text.starts_with(kind.names[subtype - 1])) << "type " << kind.type << " subtype " << subtype;
        }
        // VFT2_UNKNOWN, and the values after the last name.
        for (const std::uint32_t subtype : {std::uint32_t{0}, static_cast<std::uint32_t>(kind.names.size() + 1),
                                            static_cast<std::uint32_t>(kind.names.size() + 2), 0xFFFFFFFFu})
            EXPECT_EQ(FileSubTypeText(kind.type, subtype), "Unknown") << "type " << kind.type << " subtype " << subtype;
    }
}

// A type without subtypes gives an empty text whatever the subtype, unlike a driver or font with
// an unlisted one, which gives "Unknown".
TEST(VersionTexts, OnlyDriversAndFontsHaveASubtype) {
    // 3 and 4, the driver and the font, are left out on purpose; the subtypes include numbers that
    // would have a name under those two.
    for (const std::uint32_t type : {0u, 1u, 2u, 5u, 6u, 7u, 8u, 0xFFFFFFFFu})
        for (const std::uint32_t subtype : {0u, 1u, 2u, 3u, 9u})
            EXPECT_EQ(FileSubTypeText(type, subtype), "") << "type " << type << " subtype " << subtype;
}

}  // namespace
}  // namespace qarv
