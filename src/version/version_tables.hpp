#pragma once
// The languages and character sets a version resource's string table is
// chosen by, with the 16-bit language identifier and code page each selects.
#include <array>
#include <cstdint>
#include <string_view>

namespace qarv {

enum class TLanguage : std::uint8_t {
    lnArabic, lnBulgarian, lnCatalan, lnTraditionalChinese, lnCzech, lnDanish, lnGerman, lnGreek,
    lnUSEnglish, lnCastilianSpanish, lnFinnish, lnFrench, lnHebrew, lnHungarian, lnIcelandic, lnItalian,
    lnJapanese, lnKorean, lnDutch, lnNorwegianBokmal, lnPolish, lnBrazilianPortuguese, lnRhaetoRomanic,
    lnRomanian, lnRussian, lnCroatoSerbian, lnSlovak, lnAlbanian, lnSwedish, lnThai, lnTurkish, lnUrdu,
    lnBahasa, lnSimplifiedChinese, lnSwissGerman, lnUKEnglish, lnMexicanSpanish, lnBelgianFrench,
    lnSwissItalian, lnBelgianDutch, lnNorwegianNynorsk, lnPortuguese, lnSerboCroatian, lnCanadianFrench,
    lnSwissFrench,
};

enum class TCharacterSet : std::uint8_t {
    csASCII, csJapan, csKorea, csTaiwan, csUnicode, csLatin2, csCyrillic, csMultilingual, csGreek, csTurkish,
    csHebrew, csArabic,
};

template <typename Enum>
struct VersionTableEntry {
    Enum Value;
    std::string_view Name;  // the value's name, prefix included
    std::uint16_t Id;       // language identifier or code page
};

// In ordinal order: entry i describes the value of ordinal i.
extern const std::array<VersionTableEntry<TLanguage>, 45> kLanguages;
extern const std::array<VersionTableEntry<TCharacterSet>, 12> kCharacterSets;

// The identifier or code page of a value; a value outside its enumeration
// raises Exception with an empty message.
[[nodiscard]] std::uint16_t LanguageToId(TLanguage language);
[[nodiscard]] std::uint16_t CharacterSetToCodePage(TCharacterSet characterSet);

}  // namespace qarv
