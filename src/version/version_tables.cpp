/*
 * Turns a language or character set value into the 16-bit number that a string table is chosen by.
 * The two public functions pass their table and the value to one shared template, which uses the
 * value's ordinal as the array index, so nothing is searched and row order is what makes an answer
 * right. The tables are constant, and a value past a table's end raises Exception instead of
 * reading outside it.
 */
#include "version/version_tables.hpp"

#include "util/Exception.hpp"

namespace qarv {

using L = TLanguage;
using C = TCharacterSet;

// The first 33 identifiers run on from 0x0401, so lnBahasa, ordinal 32, has 0x0421. From
// lnSimplifiedChinese, ordinal 33, they jump to 0x0804 and have gaps, so the number can't be
// computed from the ordinal. A new language must go at the same place here and in TLanguage. With
// too few rows this still compiles, because the array's tail is filled with zero entries.
const std::array<VersionTableEntry<TLanguage>, 45> kLanguages{{
    {L::lnArabic, "lnArabic", 0x0401},
    {L::lnBulgarian, "lnBulgarian", 0x0402},
    {L::lnCatalan, "lnCatalan", 0x0403},
    {L::lnTraditionalChinese, "lnTraditionalChinese", 0x0404},
    {L::lnCzech, "lnCzech", 0x0405},
    {L::lnDanish, "lnDanish", 0x0406},
    {L::lnGerman, "lnGerman", 0x0407},
    {L::lnGreek, "lnGreek", 0x0408},
    {L::lnUSEnglish, "lnUSEnglish", 0x0409},
    {L::lnCastilianSpanish, "lnCastilianSpanish", 0x040A},
    {L::lnFinnish, "lnFinnish", 0x040B},
    {L::lnFrench, "lnFrench", 0x040C},
    {L::lnHebrew, "lnHebrew", 0x040D},
    {L::lnHungarian, "lnHungarian", 0x040E},
    {L::lnIcelandic, "lnIcelandic", 0x040F},
    {L::lnItalian, "lnItalian", 0x0410},
    {L::lnJapanese, "lnJapanese", 0x0411},
    {L::lnKorean, "lnKorean", 0x0412},
    {L::lnDutch, "lnDutch", 0x0413},
    {L::lnNorwegianBokmal, "lnNorwegianBokmal", 0x0414},
    {L::lnPolish, "lnPolish", 0x0415},
    {L::lnBrazilianPortuguese, "lnBrazilianPortuguese", 0x0416},
    {L::lnRhaetoRomanic, "lnRhaetoRomanic", 0x0417},
    {L::lnRomanian, "lnRomanian", 0x0418},
    {L::lnRussian, "lnRussian", 0x0419},
    {L::lnCroatoSerbian, "lnCroatoSerbian", 0x041A},
    {L::lnSlovak, "lnSlovak", 0x041B},
    {L::lnAlbanian, "lnAlbanian", 0x041C},
    {L::lnSwedish, "lnSwedish", 0x041D},
    {L::lnThai, "lnThai", 0x041E},
    {L::lnTurkish, "lnTurkish", 0x041F},
    {L::lnUrdu, "lnUrdu", 0x0420},
    {L::lnBahasa, "lnBahasa", 0x0421},
    {L::lnSimplifiedChinese, "lnSimplifiedChinese", 0x0804},
    {L::lnSwissGerman, "lnSwissGerman", 0x0807},
    {L::lnUKEnglish, "lnUKEnglish", 0x0809},
    {L::lnMexicanSpanish, "lnMexicanSpanish", 0x080A},
    {L::lnBelgianFrench, "lnBelgianFrench", 0x080C},
    {L::lnSwissItalian, "lnSwissItalian", 0x0810},
    {L::lnBelgianDutch, "lnBelgianDutch", 0x0813},
    {L::lnNorwegianNynorsk, "lnNorwegianNynorsk", 0x0814},
    {L::lnPortuguese, "lnPortuguese", 0x0816},
    {L::lnSerboCroatian, "lnSerboCroatian", 0x081A},
    {L::lnCanadianFrench, "lnCanadianFrench", 0x0C0C},
    {L::lnSwissFrench, "lnSwissFrench", 0x100C},
}};

// Code pages are decimal here, while a string table's name has them in hex: csUnicode gives 1200,
// the 04B0 in "040904B0".
const std::array<VersionTableEntry<TCharacterSet>, 12> kCharacterSets{{
    {C::csASCII, "csASCII", 0},
    {C::csJapan, "csJapan", 932},
    {C::csKorea, "csKorea", 949},
    {C::csTaiwan, "csTaiwan", 950},
    {C::csUnicode, "csUnicode", 1200},
    {C::csLatin2, "csLatin2", 1250},
    {C::csCyrillic, "csCyrillic", 1251},
    {C::csMultilingual, "csMultilingual", 1252},
    {C::csGreek, "csGreek", 1253},
    {C::csTurkish, "csTurkish", 1254},
    {C::csHebrew, "csHebrew", 1255},
    {C::csArabic, "csArabic", 1256},
}};

namespace {

// Works for both tables because N is deduced from the array, so the range check follows the
// table's size. The row's own Value is not compared with the argument; a row out of place would
// give a wrong Id without an error.
template <typename Enum, std::size_t N>
std::uint16_t Lookup(const std::array<VersionTableEntry<Enum>, N>& table, Enum value) {
    const auto ordinal = static_cast<std::size_t>(value);
    // An enum variable can hold a number that has no enumerator, for instance after a cast.
    // Ordinal 45 is the first one refused for languages, 12 for character sets.
    if (ordinal >= table.size()) throw Exception("");
    return table[ordinal].Id;
}

}  // namespace

// Example: lnUSEnglish is ordinal 8, and row 8 holds 0x0409.
std::uint16_t LanguageToId(TLanguage language) { return Lookup(kLanguages, language); }
std::uint16_t CharacterSetToCodePage(TCharacterSet characterSet) { return Lookup(kCharacterSets, characterSet); }

}  // namespace qarv
