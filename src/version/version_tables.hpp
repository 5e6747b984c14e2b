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
inline constexpr std::array<VersionTableEntry<TLanguage>, 45> kLanguages{{
    {TLanguage::lnArabic, "lnArabic", 0x0401},
    {TLanguage::lnBulgarian, "lnBulgarian", 0x0402},
    {TLanguage::lnCatalan, "lnCatalan", 0x0403},
    {TLanguage::lnTraditionalChinese, "lnTraditionalChinese", 0x0404},
    {TLanguage::lnCzech, "lnCzech", 0x0405},
    {TLanguage::lnDanish, "lnDanish", 0x0406},
    {TLanguage::lnGerman, "lnGerman", 0x0407},
    {TLanguage::lnGreek, "lnGreek", 0x0408},
    {TLanguage::lnUSEnglish, "lnUSEnglish", 0x0409},
    {TLanguage::lnCastilianSpanish, "lnCastilianSpanish", 0x040A},
    {TLanguage::lnFinnish, "lnFinnish", 0x040B},
    {TLanguage::lnFrench, "lnFrench", 0x040C},
    {TLanguage::lnHebrew, "lnHebrew", 0x040D},
    {TLanguage::lnHungarian, "lnHungarian", 0x040E},
    {TLanguage::lnIcelandic, "lnIcelandic", 0x040F},
    {TLanguage::lnItalian, "lnItalian", 0x0410},
    {TLanguage::lnJapanese, "lnJapanese", 0x0411},
    {TLanguage::lnKorean, "lnKorean", 0x0412},
    {TLanguage::lnDutch, "lnDutch", 0x0413},
    {TLanguage::lnNorwegianBokmal, "lnNorwegianBokmal", 0x0414},
    {TLanguage::lnPolish, "lnPolish", 0x0415},
    {TLanguage::lnBrazilianPortuguese, "lnBrazilianPortuguese", 0x0416},
    {TLanguage::lnRhaetoRomanic, "lnRhaetoRomanic", 0x0417},
    {TLanguage::lnRomanian, "lnRomanian", 0x0418},
    {TLanguage::lnRussian, "lnRussian", 0x0419},
    {TLanguage::lnCroatoSerbian, "lnCroatoSerbian", 0x041A},
    {TLanguage::lnSlovak, "lnSlovak", 0x041B},
    {TLanguage::lnAlbanian, "lnAlbanian", 0x041C},
    {TLanguage::lnSwedish, "lnSwedish", 0x041D},
    {TLanguage::lnThai, "lnThai", 0x041E},
    {TLanguage::lnTurkish, "lnTurkish", 0x041F},
    {TLanguage::lnUrdu, "lnUrdu", 0x0420},
    {TLanguage::lnBahasa, "lnBahasa", 0x0421},
    {TLanguage::lnSimplifiedChinese, "lnSimplifiedChinese", 0x0804},
    {TLanguage::lnSwissGerman, "lnSwissGerman", 0x0807},
    {TLanguage::lnUKEnglish, "lnUKEnglish", 0x0809},
    {TLanguage::lnMexicanSpanish, "lnMexicanSpanish", 0x080A},
    {TLanguage::lnBelgianFrench, "lnBelgianFrench", 0x080C},
    {TLanguage::lnSwissItalian, "lnSwissItalian", 0x0810},
    {TLanguage::lnBelgianDutch, "lnBelgianDutch", 0x0813},
    {TLanguage::lnNorwegianNynorsk, "lnNorwegianNynorsk", 0x0814},
    {TLanguage::lnPortuguese, "lnPortuguese", 0x0816},
    {TLanguage::lnSerboCroatian, "lnSerboCroatian", 0x081A},
    {TLanguage::lnCanadianFrench, "lnCanadianFrench", 0x0C0C},
    {TLanguage::lnSwissFrench, "lnSwissFrench", 0x100C},
}};

inline constexpr std::array<VersionTableEntry<TCharacterSet>, 12> kCharacterSets{{
    {TCharacterSet::csASCII, "csASCII", 0},
    {TCharacterSet::csJapan, "csJapan", 932},
    {TCharacterSet::csKorea, "csKorea", 949},
    {TCharacterSet::csTaiwan, "csTaiwan", 950},
    {TCharacterSet::csUnicode, "csUnicode", 1200},
    {TCharacterSet::csLatin2, "csLatin2", 1250},
    {TCharacterSet::csCyrillic, "csCyrillic", 1251},
    {TCharacterSet::csMultilingual, "csMultilingual", 1252},
    {TCharacterSet::csGreek, "csGreek", 1253},
    {TCharacterSet::csTurkish, "csTurkish", 1254},
    {TCharacterSet::csHebrew, "csHebrew", 1255},
    {TCharacterSet::csArabic, "csArabic", 1256},
}};

// The identifiers alone, for the lookups below: a program that never shows
// a value's name (the loader) carries these and not the names.
template <typename Enum, std::size_t N>
constexpr std::array<std::uint16_t, N> IdsOf(const std::array<VersionTableEntry<Enum>, N>& table) {
    std::array<std::uint16_t, N> ids{};
    for (std::size_t i = 0; i < N; ++i) ids[i] = table[i].Id;
    return ids;
}
template <typename Enum, std::size_t N>
constexpr bool InOrdinalOrder(const std::array<VersionTableEntry<Enum>, N>& table) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].Value) != i) return false;
    return true;
}
static_assert(InOrdinalOrder(kLanguages) && InOrdinalOrder(kCharacterSets));
inline constexpr std::array<std::uint16_t, 45> kLanguageIds = IdsOf(kLanguages);
inline constexpr std::array<std::uint16_t, 12> kCodePages = IdsOf(kCharacterSets);

// The identifier or code page of a value; a value outside its enumeration
// raises Exception with an empty message.
[[nodiscard]] std::uint16_t LanguageToId(TLanguage language);
[[nodiscard]] std::uint16_t CharacterSetToCodePage(TCharacterSet characterSet);

}  // namespace qarv
