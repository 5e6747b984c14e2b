#include "version/file_version_block.hpp"

#include <algorithm>
#include <array>

#include "util/little_endian.hpp"
#include "version/version_block.hpp"

namespace qarv {
namespace {

// Tried when a file lists no translation: what resource compilers write most.
constexpr std::array<Translation, 4> kUsualTranslations{{
    {0x0409, 0x04B0}, {0x0409, 0x04E4}, {0x0000, 0x04B0}, {0x0000, 0x04E4}}};

}  // namespace

std::optional<FileVersionBlock> FileVersionBlock::Read(const std::string& fileName,
                                                       const platform::VersionLibrary& library) {
    std::vector<std::uint8_t> block = ReadVersionBlock(library, fileName);
    TVersionInfo fixed;
    if (block.empty() || !FillFixedInfo(library, block, fixed)) return std::nullopt;
    return FileVersionBlock(library, std::move(block), std::move(fixed));
}

std::vector<Translation> FileVersionBlock::Translations() {
    std::vector<Translation> found;
    // Pairs of 16-bit language and code page, as many as the value holds.
    if (const auto listed = QueryVersionValue(*library_, block_, "\\VarFileInfo\\Translation")) {
        const std::span<const std::uint8_t> pairs =
            listed->Rest.first(std::min<std::size_t>(listed->Length, listed->Rest.size()));
        for (std::size_t at = 0; at + 4 <= pairs.size(); at += 4) {
            const Translation t{Le16(&pairs[at]), Le16(&pairs[at + 2])};
            if (std::find(found.begin(), found.end(), t) == found.end()) found.push_back(t);
        }
    }
    if (!found.empty()) return found;
    for (const Translation& usual : kUsualTranslations) {
        const void* table = nullptr;
        std::uint32_t length = 0;
        if (library_->VerQueryValueA(block_.data(), "\\StringFileInfo\\" + usual.Key(), table, length))
            found.push_back(usual);
    }
    return found;
}

TVersionInfo FileVersionBlock::InfoFor(const Translation& translation) {
    TVersionInfo info = fixedInfo_;
    FillStringTable(*library_, block_, translation, info);
    return info;
}

bool IsVersionResource(std::span<const std::uint8_t> resource) {
    const std::uint32_t size = VersionBlockSize(resource);
    if (size == 0) return false;
    std::vector<std::uint8_t> block(size);
    TVersionInfo fixed;
    return BuildVersionBlock(resource, block) && FillFixedInfo(OwnVersionLibrary(), block, fixed);
}

std::string FixedFileVersion(const std::string& fileName) {
    const std::optional<FileVersionBlock> block = FileVersionBlock::Read(fileName);
    return block ? block->FixedInfo().FileVersion : std::string();
}

}  // namespace qarv
