#include "version/version_info_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "util/little_endian.hpp"
#include "version/version_texts.hpp"

namespace qarv {
namespace {

// The fixed information (VS_FIXEDFILEINFO): 13 little-endian 32-bit fields,
// starting with a signature.
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::size_t kFileVersionMS = 8;
constexpr std::size_t kFileVersionLS = 12;
constexpr std::size_t kProductVersionMS = 16;
constexpr std::size_t kProductVersionLS = 20;
constexpr std::size_t kFileOS = 32;
constexpr std::size_t kFileType = 36;
constexpr std::size_t kFileSubtype = 40;


// The library's answer as the bytes from it to the block's end; nothing when
// it points elsewhere, so that no read ever leaves the block.
std::optional<std::span<const std::uint8_t>> InsideBlock(std::span<std::uint8_t> block, const void* value) {
    // Compared as addresses: the pointer need not belong to the block.
    const auto address = reinterpret_cast<std::uintptr_t>(value);
    const auto begin = reinterpret_cast<std::uintptr_t>(block.data());
    if (address < begin || address - begin >= block.size()) return std::nullopt;
    return std::span<const std::uint8_t>(block.subspan(address - begin));
}

std::string DottedVersion(std::uint32_t mostSignificant, std::uint32_t leastSignificant) {
    return std::to_string(mostSignificant >> 16) + '.' + std::to_string(mostSignificant & 0xFFFF) + '.' +
           std::to_string(leastSignificant >> 16) + '.' + std::to_string(leastSignificant & 0xFFFF);
}

// By hand rather than with snprintf, which would bring the whole of printf
// into the loader.
std::string Hex4(std::uint16_t value) {
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4)) text[i] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

}  // namespace

void ClearVersionInfo(TVersionInfo& info) {
    info.FileOS.clear();
    info.FileType.clear();
    info.FileSubType.clear();
    info.FileVersion.clear();
    for (const auto& key : kStringTableKeys) (info.*key.Member).clear();
}

void ReadVersionInfo(const platform::VersionLibrary& library, const std::string& fileName, TLanguage language,
                     TCharacterSet characterSet, TVersionInfo& info) {
    ClearVersionInfo(info);
    std::uint32_t handle = 0;
    const std::uint32_t size = library.GetFileVersionInfoSizeA(fileName, handle);
    if (size == 0) return;
    std::vector<std::uint8_t> buffer(size);
    if (library.GetFileVersionInfoA(fileName, handle, size, buffer.data()))
        FillVersionInfo(library, buffer, language, characterSet, info);
}

void FillVersionInfo(const platform::VersionLibrary& library, std::span<std::uint8_t> block, TLanguage language,
                     TCharacterSet characterSet, TVersionInfo& info) {
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (!library.VerQueryValueA(block.data(), "\\", value, length)) return;
    // Only a whole fixed information with its signature counts: a library may
    // answer "\" with whatever value the root node holds.
    const auto fixed = InsideBlock(block, value);
    if (!fixed || length < kFixedInfoSize || fixed->size() < kFixedInfoSize ||
        Le32(fixed->data()) != kFixedInfoSignature)
        return;
    const auto field = [&](std::size_t offset) { return Le32(fixed->data() + offset); };

    info.FileVersion = DottedVersion(field(kFileVersionMS), field(kFileVersionLS));
    info.ProductVersion = DottedVersion(field(kProductVersionMS), field(kProductVersionLS));
    info.FileOS = FileOSText(field(kFileOS));
    info.FileType = FileTypeText(field(kFileType));
    info.FileSubType = FileSubTypeText(field(kFileType), field(kFileSubtype));

    // The identifier is looked up before the code page; either may raise.
    std::string prefix = "\\StringFileInfo\\" + Hex4(LanguageToId(language));
    prefix += Hex4(CharacterSetToCodePage(characterSet)) + '\\';
    for (const auto& key : kStringTableKeys) {
        if (!library.VerQueryValueA(block.data(), prefix + std::string(key.Key), value, length)) continue;
        // The text runs to its first zero byte, and never past the block.
        const auto text = InsideBlock(block, value);
        if (!text) continue;
        info.*key.Member = std::string(text->begin(), std::find(text->begin(), text->end(), std::uint8_t{0}));
    }
}

}  // namespace qarv
