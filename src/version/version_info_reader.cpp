/*
 * Fills a version record from a file through the version library passed in. The library is asked
 * for the block's size, then for the block, and later queries return places inside that same
 * block, which must therefore outlive them. The fixed information is read first and gates the
 * rest: without it no texts are looked up. The texts then come from the one string table that
 * matches the requested language and character set.
 */
#include "version/version_info_reader.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "util/little_endian.hpp"
#include "version/version_texts.hpp"

namespace qarv {
namespace {

// The fixed information (VS_FIXEDFILEINFO): 13 little-endian 32-bit fields,
// starting with a signature.
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
// 13 fields of 4 bytes. The constants below are byte offsets, not field numbers: offset 8 is the
// third field.
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::size_t kFileVersionMS = 8;
constexpr std::size_t kFileVersionLS = 12;
constexpr std::size_t kProductVersionMS = 16;
constexpr std::size_t kProductVersionLS = 20;
constexpr std::size_t kFileOS = 32;
constexpr std::size_t kFileType = 36;
constexpr std::size_t kFileSubtype = 40;

std::string DottedVersion(std::uint32_t mostSignificant, std::uint32_t leastSignificant) {
    return std::to_string(mostSignificant >> 16) + '.' + std::to_string(mostSignificant & 0xFFFF) + '.' +
           std::to_string(leastSignificant >> 16) + '.' + std::to_string(leastSignificant & 0xFFFF);
}

// By hand rather than with snprintf, which would bring the whole of printf
// into the loader.
std::string Hex4(std::uint16_t value) {
    // Starts as four zeros and is filled from the last digit backwards, so leading zeros stay:
    // 0x409 gives "0409".
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4)) text[i] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

}  // namespace

// Language 0x0409 with code page 1200 (0x04B0) gives "040904B0", the name of a string table.
std::string Translation::Key() const { return Hex4(Language) + Hex4(CodePage); }

// Returns the block from the value to its end together with the length the library reported. That
// length is not checked against the block here, so callers must bound their reads by the rest.
std::optional<VersionValue> QueryVersionValue(const platform::VersionLibrary& library, std::span<std::uint8_t> block,
                                              const std::string& subBlock) {
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (!library.VerQueryValueA(block.data(), subBlock, value, length)) return std::nullopt;
    // Compared as addresses: the pointer need not belong to the block.
    const auto address = reinterpret_cast<std::uintptr_t>(value);
    const auto begin = reinterpret_cast<std::uintptr_t>(block.data());
    // An address equal to the block's end is refused as well, so the rest holds at least one byte.
    if (address < begin || address - begin >= block.size()) return std::nullopt;
    return VersionValue{block.subspan(address - begin), length};
}

void ClearVersionInfo(TVersionInfo& info) {
    for (const auto& property : kVersionInfoProperties) (info.*property.Member).clear();
}

// An empty result stands for failure at either step; the size from the first call sets the buffer
// for the second.
std::vector<std::uint8_t> ReadVersionBlock(const platform::VersionLibrary& library, const std::string& fileName) {
    std::uint32_t handle = 0;
    const std::uint32_t size = library.GetFileVersionInfoSizeA(fileName, handle);
    if (size == 0) return {};
    std::vector<std::uint8_t> block(size);
    if (!library.GetFileVersionInfoA(fileName, handle, size, block.data())) return {};
    return block;
}

bool FillFixedInfo(const platform::VersionLibrary& library, std::span<std::uint8_t> block, TVersionInfo& info) {
    // Only a whole fixed information with its signature counts: a library may
    // answer "\" with whatever value the root node holds.
    const std::optional<VersionValue> fixed = QueryVersionValue(library, block, "\\");
    // The library's length and the bytes left in the block are separate facts, so both must cover
    // the 52 bytes before any field is read.
    if (!fixed || fixed->Length < kFixedInfoSize || fixed->Rest.size() < kFixedInfoSize ||
        Le32(fixed->Rest.data()) != kFixedInfoSignature)
        return false;
    const auto field = [&](std::size_t offset) { return Le32(fixed->Rest.data() + offset); };

    info.FileVersion = DottedVersion(field(kFileVersionMS), field(kFileVersionLS));
    info.ProductVersion = DottedVersion(field(kProductVersionMS), field(kProductVersionLS));
    info.FileOS = FileOSText(field(kFileOS));
    info.FileType = FileTypeText(field(kFileType));
    // The subtype's meaning depends on the file type, so both are passed.
    info.FileSubType = FileSubTypeText(field(kFileType), field(kFileSubtype));
    return true;
}

void FillStringTable(const platform::VersionLibrary& library, std::span<std::uint8_t> block,
                     const Translation& translation, TVersionInfo& info) {
    const std::string prefix = "\\StringFileInfo\\" + translation.Key() + '\\';
    for (const auto& property : kVersionInfoProperties) {
        // Properties without a key have no text in the table and keep what they already hold.
        if (property.TableKey.empty()) continue;
        // The text runs to its first zero byte, and never past the block.
        const auto text = QueryVersionValue(library, block, prefix + std::string(property.TableKey));
        // A missing text leaves the member unchanged, and the remaining keys are still tried.
        if (!text) continue;
        info.*property.Member = std::string(text->Rest.begin(), std::find(text->Rest.begin(), text->Rest.end(), 0));
    }
}

void ReadVersionInfo(const platform::VersionLibrary& library, const std::string& fileName, TLanguage language,
                     TCharacterSet characterSet, TVersionInfo& info) {
    // Cleared before anything can fail, so an unreadable file leaves no values from an earlier
    // one.
    ClearVersionInfo(info);
    std::vector<std::uint8_t> block = ReadVersionBlock(library, fileName);
    if (!block.empty()) FillVersionInfo(library, block, language, characterSet, info);
}

// Does not clear the record itself; ReadVersionInfo does that before calling it.
void FillVersionInfo(const platform::VersionLibrary& library, std::span<std::uint8_t> block, TLanguage language,
                     TCharacterSet characterSet, TVersionInfo& info) {
    if (!FillFixedInfo(library, block, info)) return;
    // The identifier is looked up before the code page; either may raise.
    const std::uint16_t languageId = LanguageToId(language);
    FillStringTable(library, block, Translation{languageId, CharacterSetToCodePage(characterSet)}, info);
}

}  // namespace qarv
