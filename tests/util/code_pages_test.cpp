// Conversions between UTF-8 and the ANSI code pages that stored names use.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/code_pages.hpp"

namespace {

using qarv::CodePageToUtf8;
using qarv::Utf8ToCodePage;

struct Case {
    int CodePage;
    std::string Utf8;
    std::optional<std::string> Stored;  // nothing: refused
};

TEST(CodePages, ConvertBothWaysOrRefuse) {
    const Case cases[] = {
        {1252, "plain\\name.txt", "plain\\name.txt"},
        {1252, "Grüße €", "Gr\xFC\xDF" "e \x80"},
        {1252, "\xC2\x81", "\x81"},  // a byte the page leaves undefined keeps its C1 control
        {1250, "Łódź", "\xA3\xF3\x64\x9F"},
        {1251, "жук", "\xE6\xF3\xEA"},
        {1252, "жук", std::nullopt},       // no such letters in western Europe's page
        {1252, "😀", std::nullopt},        // beyond the BMP
        {1252, "\xC3", std::nullopt},      // cut short
        {1252, "\xC0\xAF", std::nullopt},  // overlong '/': never a separator in disguise
        {1252, "\xED\xA0\x80", std::nullopt},  // a lone surrogate
        {437, "a", std::nullopt},          // not an ANSI code page this knows
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToCodePage(c.Utf8, c.CodePage), c.Stored) << c.CodePage << " " << c.Utf8;
        if (c.Stored) {
            EXPECT_EQ(CodePageToUtf8(*c.Stored, c.CodePage), c.Utf8) << c.CodePage << " " << c.Utf8;
        }
    }
}

TEST(CodePages, EveryByteRoundTrips) {
    for (const int page : qarv::SupportedCodePages()) {
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(byte, page), page), byte) << page << " " << b;
        }
    }
}

}  // namespace
