/*
 * Reads a file's version block once into memory and answers questions about its translations from
 * that copy. Read loads the block and gives nothing unless the fixed information is there;
 * Translations then lists the language and code page pairs, and InfoFor fills a TVersionInfo for
 * one of them. Fixed fields come through a filtered view of the system library, texts through the
 * library itself. Pointers the library returns are checked against the block before they are read.
 */
#include "version_translations.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/version_library.hpp"
#include "util/little_endian.hpp"
#include "version/version_info_reader.hpp"
#include "version/version_tables.hpp"

namespace qarv::tool {
namespace {

const platform::VersionLibrary& Library() { return platform::SystemVersionLibrary(); }

// The system's library with every string table hidden: the component's
// reader then fills the fixed information only, and the tool asks for the
// texts of the translation it chose.
bool QueryOutsideStringTables(void* block, const std::string& subBlock, const void*& value, std::uint32_t& length) {
    // False reads as "no such value", so a caller going through this function finds no string
    // table in any language.
    if (subBlock.starts_with("\\StringFileInfo")) return false;
    return Library().VerQueryValueA(block, subBlock, value, length);
}

// Sizes and data pass straight through; only queries are filtered. The lambdas call Library() when
// they are used, so building this constant does not touch the system library during static
// initialization.
const platform::VersionLibrary kFixedInfoLibrary{
    [](const std::string& fileName, std::uint32_t& handle) { return Library().GetFileVersionInfoSizeA(fileName, handle); },
    [](const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data) {
        return Library().GetFileVersionInfoA(fileName, handle, size, data);
    },
    QueryOutsideStringTables,
};

// Tried when a file lists no translation: what resource compilers write most.
constexpr std::array<Translation, 4> kUsualTranslations{{
    {0x0409, 0x04B0}, {0x0409, 0x04E4}, {0x0000, 0x04B0}, {0x0000, 0x04E4}}};

// Gives an empty string for an unknown id. Names lose their first two characters, so each table
// entry needs at least two: substr(2) throws on a shorter one.
template <typename Table>
std::string NameOf(const Table& table, std::uint16_t id) {
    for (const auto& entry : table)
        if (entry.Id == id) return std::string(entry.Name.substr(2));
    return {};
}

}  // namespace

// Both parts are padded to four uppercase hex digits, as the lookup path needs: language 0 with
// code page 0x04B0 gives "000004B0".
std::string Translation::Key() const { return fmt::format("{:04X}{:04X}", Language, CodePage); }

std::string Translation::Described() const {
    const std::string language = Language == 0 ? "neutral" : NameOf(kLanguages, Language);
    const std::string codePage = NameOf(kCharacterSets, CodePage);
    // With neither part known the bare key is returned; with one known, the other shows as "?".
    if (language.empty() && codePage.empty()) return Key();
    return fmt::format("{} ({}, {})", Key(), language.empty() ? "?" : language, codePage.empty() ? "?" : codePage);
}

std::optional<FileVersionBlock> FileVersionBlock::Read(const std::string& fileName) {
    std::uint32_t handle = 0;
    const std::uint32_t size = Library().GetFileVersionInfoSizeA(fileName, handle);
    if (size == 0) return std::nullopt;
    std::vector<std::uint8_t> block(size);
    if (!Library().GetFileVersionInfoA(fileName, handle, size, block.data())) return std::nullopt;
    FileVersionBlock result(std::move(block));
    // Without the fixed information the component shows nothing at all.
    if (result.InfoFor({0x0409, 0x04E4}).FileVersion.empty()) return std::nullopt;
    return result;
}

std::optional<std::string> FileVersionBlock::Text(const std::string& subBlock) {
    const void* value = nullptr;
    std::uint32_t length = 0;
    // The length is not used: the text runs to its first zero byte, or to the end of the block
    // when there is none.
    if (!Library().VerQueryValueA(FBlock.data(), subBlock, value, length)) return std::nullopt;
    // Compared as addresses: an answer that points outside the block is ignored.
    const auto address = reinterpret_cast<std::uintptr_t>(value);
    const auto begin = reinterpret_cast<std::uintptr_t>(FBlock.data());
    // The order matters: the unsigned subtraction would wrap if the address lay before the block.
    if (address < begin || address - begin >= FBlock.size()) return std::nullopt;
    const auto first = FBlock.begin() + static_cast<std::ptrdiff_t>(address - begin);
    return std::string(first, std::find(first, FBlock.end(), std::uint8_t{0}));
}

std::vector<Translation> FileVersionBlock::Translations() {
    std::vector<Translation> found;
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (Library().VerQueryValueA(FBlock.data(), "\\VarFileInfo\\Translation", value, length)) {
        const auto address = reinterpret_cast<std::uintptr_t>(value);
        const auto begin = reinterpret_cast<std::uintptr_t>(FBlock.data());
        if (address >= begin && address - begin < FBlock.size()) {
            const std::size_t offset = address - begin;
            // Clips the list to the block, and the loop takes whole 4-byte pairs only: a length of
            // 10 yields two pairs and ignores the last 2 bytes.
            const std::size_t room = std::min<std::size_t>(length, FBlock.size() - offset);
            for (std::size_t at = offset; at + 4 <= offset + room; at += 4) {
                const Translation t{Le16(&FBlock[at]), Le16(&FBlock[at + 2])};
                // A repeated pair is kept once, at its first position, so the file's own order
                // survives.
                if (std::find(found.begin(), found.end(), t) == found.end()) found.push_back(t);
            }
        }
    }
    if (!found.empty()) return found;
    for (const Translation& usual : kUsualTranslations) {
        const void* table = nullptr;
        // Only whether the table exists matters here; the returned pointer is never read.
        if (Library().VerQueryValueA(FBlock.data(), "\\StringFileInfo\\" + usual.Key(), table, length))
            found.push_back(usual);
    }
    return found;
}

TVersionInfo FileVersionBlock::InfoFor(const Translation& translation) {
    TVersionInfo info;
    // The language and character set passed here select no texts, because this library hides the
    // string tables.
    FillVersionInfo(kFixedInfoLibrary, FBlock, TLanguage::lnUSEnglish, TCharacterSet::csMultilingual, info);
    const std::string prefix = "\\StringFileInfo\\" + translation.Key() + "\\";
    // Text asks the unfiltered library, so the chosen table is visible here. A key missing from it
    // leaves its member as FillVersionInfo left it.
    for (const StringTableKey& key : kStringTableKeys)
        if (auto text = Text(prefix + std::string(key.Key))) info.*key.Member = std::move(*text);
    return info;
}

}  // namespace qarv::tool
