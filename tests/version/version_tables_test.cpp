#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "util/Exception.hpp"
#include "version/version_tables.hpp"
#include "version/version_texts.hpp"

namespace qarv {
namespace {

TEST(VersionTables, LanguageIdentifiersByOrdinal) {
    constexpr std::uint16_t kIds[45] = {
        0x0401, 0x0402, 0x0403, 0x0404, 0x0405, 0x0406, 0x0407, 0x0408, 0x0409, 0x040A, 0x040B, 0x040C,
        0x040D, 0x040E, 0x040F, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418,
        0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0804, 0x0807, 0x0809,
        0x080A, 0x080C, 0x0810, 0x0813, 0x0814, 0x0816, 0x081A, 0x0C0C, 0x100C};
    for (int ordinal = 0; ordinal < 45; ++ordinal)
        EXPECT_EQ(LanguageToId(static_cast<TLanguage>(ordinal)), kIds[ordinal]) << "ordinal " << ordinal;
    EXPECT_EQ(LanguageToId(TLanguage::lnUSEnglish), 0x0409);
    EXPECT_EQ(LanguageToId(TLanguage::lnSwissFrench), 0x100C);
    EXPECT_EQ(kLanguages[8].Name, "lnUSEnglish");
}

TEST(VersionTables, CodePagesByOrdinal) {
    constexpr std::uint16_t kCodePages[12] = {0, 932, 949, 950, 1200, 1250, 1251, 1252, 1253, 1254, 1255, 1256};
    for (int ordinal = 0; ordinal < 12; ++ordinal)
        EXPECT_EQ(CharacterSetToCodePage(static_cast<TCharacterSet>(ordinal)), kCodePages[ordinal])
            << "ordinal " << ordinal;
    EXPECT_EQ(CharacterSetToCodePage(TCharacterSet::csUnicode), 0x04B0);
    EXPECT_EQ(kCharacterSets[7].Name, "csMultilingual");
}

TEST(VersionTables, ValuesOutsideTheEnumerationsRaiseWithAnEmptyMessage) {
    for (int ordinal : {45, 200, 255}) {
        try {
            (void)LanguageToId(static_cast<TLanguage>(ordinal));
            ADD_FAILURE() << "no exception for language " << ordinal;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "");
        }
    }
    for (int ordinal : {12, 255}) {
        try {
            (void)CharacterSetToCodePage(static_cast<TCharacterSet>(ordinal));
            ADD_FAILURE() << "no exception for character set " << ordinal;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "");
        }
    }
}

struct TextCase {
    std::uint32_t value;
    const char* text;
};

TEST(VersionTexts, OperatingSystems) {
    const TextCase cases[] = {
        {0x1, "Windows 3.0 or later"},
        {0x2, "16 bit OS/2 Presentation Manager"},
        {0x3, "32 bit OS/2 Presentation Manager"},
        {0x4, "32 bit Windows"},
        {0x10000, "MS-Dos"},
        {0x10001, "Windows 3.0 or later with MS-Dos"},
        {0x10004, "32 bit Windows with MS-Dos"},
        {0x20000, "16 bit OS/2"},
        {0x20002, "16 bit OS/2 with Presentation Manager"},
        {0x30000, "32 bit OS/2"},
        {0x30003, "32 bit OS/2 with Presentation Manager"},
        {0x40000, "Windows NT"},
        {0x40004, "Windows NT with 32 bit Windows"},
        {0, "Unknown"},
        {0x5, "Unknown"},
        {0x10002, "Unknown"},
        {0x50000, "Unknown"},
        {0xFFFFFFFF, "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileOSText(c.value), c.text) << std::hex << c.value;
}

TEST(VersionTexts, FileTypes) {
    const TextCase cases[] = {
        {0, "Unknown"},      {1, "Application"},          {2, "Dynamic-Link Library"}, {3, "Device Driver"},
        {4, "Font"},         {5, "Virtual Device Driver"}, {6, "Unknown"},              {7, "Static-Link Library"},
        {8, "Unknown"},      {0xFFFFFFFF, "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileTypeText(c.value), c.text) << c.value;
}

TEST(VersionTexts, SubtypesOnlyForDriversAndFonts) {
    const struct {
        std::uint32_t type, subtype;
        const char* text;
    } cases[] = {
        {3, 0, "Unknown"},        {3, 1, "Printer"},        {3, 2, "Keyboard"},  {3, 3, "Language"},
        {3, 4, "Display"},        {3, 5, "Mouse"},          {3, 6, "Network"},   {3, 7, "System"},
        {3, 8, "Installable"},    {3, 9, "Sound"},          {3, 10, "Communications"},
        {3, 11, "Unknown"},       {3, 12, "Unknown"},       {4, 0, "Unknown"},   {4, 1, "Raster"},
        {4, 2, "Vector"},         {4, 3, "TrueType"},       {4, 4, "Unknown"},   {1, 1, ""},
        {2, 9, ""},               {5, 1, ""},               {6, 3, ""},          {7, 2, ""},
        {0, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSubTypeText(c.type, c.subtype), c.text) << "type " << c.type << " subtype " << c.subtype;
}

}  // namespace
}  // namespace qarv
