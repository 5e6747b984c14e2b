/*
 * Gives the display text for the numeric operating system, type and subtype of a version resource.
 * Each lookup is a linear search for an exact match in a small constant table, with one shared
 * fallback text. The subtype depends on the type, which decides whether the driver table, the font
 * table or no table is searched. The returned views point at string literals, so they stay valid
 * for the whole run.
 */
#include "version/version_texts.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace qarv {
namespace {

using TextRow = std::pair<std::uint32_t, std::string_view>;

constexpr std::string_view kUnknown = "Unknown";

// Combined values need rows of their own, since bits are not taken apart: 0x10004 is 0x10000 plus
// 0x4 and is listed, but 0x10002 is not and gives "Unknown".
constexpr std::array<TextRow, 13> kFileOSTexts{{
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
}};

constexpr std::array<TextRow, 6> kFileTypeTexts{{
    {1, "Application"},
    {2, "Dynamic-Link Library"},
    {3, "Device Driver"},
    {4, "Font"},
    {5, "Virtual Device Driver"},
    {7, "Static-Link Library"},
}};

// These two must equal the driver and font keys in kFileTypeTexts, or subtypes would be looked up
// for the wrong type.
constexpr std::uint32_t kDriverType = 3;
constexpr std::uint32_t kFontType = 4;

constexpr std::array<TextRow, 10> kDriverSubTypeTexts{{
    {1, "Printer"},
    {2, "Keyboard"},
    {3, "Language"},
    {4, "Display"},
    {5, "Mouse"},
    {6, "Network"},
    {7, "System"},
    {8, "Installable"},
    {9, "Sound"},
    {10, "Communications"},
}};

constexpr std::array<TextRow, 3> kFontSubTypeTexts{{
    {1, "Raster"},
    {2, "Vector"},
    {3, "TrueType"},
}};

template <std::size_t N>
constexpr std::string_view Find(const std::array<TextRow, N>& table, std::uint32_t value) noexcept {
    const auto row = std::find_if(table.begin(), table.end(), [value](const TextRow& r) { return r.first == value; });
    return row == table.end() ? kUnknown : row->second;
}

}  // namespace

std::string_view FileOSText(std::uint32_t fileOS) noexcept { return Find(kFileOSTexts, fileOS); }

std::string_view FileTypeText(std::uint32_t fileType) noexcept { return Find(kFileTypeTexts, fileType); }

// The same subtype number means different things: 2 is "Keyboard" for type 3 and "Vector" for type
// 4. An unlisted subtype of these types gives "Unknown", whereas type 1 gives an empty text
// whatever the subtype.
std::string_view FileSubTypeText(std::uint32_t fileType, std::uint32_t fileSubType) noexcept {
    if (fileType == kDriverType) return Find(kDriverSubTypeTexts, fileSubType);
    if (fileType == kFontType) return Find(kFontSubTypeTexts, fileSubType);
    return {};
}

}  // namespace qarv
