#include "version/pe_version_reader.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "util/little_endian.hpp"
#include "version/pe_image.hpp"
#include "version/pe_layout.hpp"

namespace qarv {
namespace {

using namespace pe_layout;

constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kVersionInfoName = 1;
constexpr std::array<std::uint32_t, 3> kLanguagePreference = {0x0000, 0x0409, 0x0009};

struct ResourceEntry {
    std::uint32_t Name;
    std::uint32_t Target;
};

// The entries of the resource directory at `rva`; at most 2 * 65535 by the
// two 16-bit counts, and all of them inside one section.
std::optional<std::vector<ResourceEntry>> ReadDirectory(const PeImage& image, std::uint64_t rva) {
    std::array<std::uint8_t, kResourceDirectoryHeaderSize> header{};
    if (!image.ReadRva(rva, header)) return std::nullopt;
    const std::uint32_t count = std::uint32_t{Le16(&header[kResourceNamedEntriesField])} + Le16(&header[kResourceIdEntriesField]);
    std::vector<std::uint8_t> raw(std::size_t{count} * kResourceEntrySize);
    if (!image.ReadRva(rva + kResourceDirectoryHeaderSize, raw)) return std::nullopt;
    std::vector<ResourceEntry> entries(count);
    for (std::uint32_t i = 0; i < count; ++i)
        entries[i] = {Le32(&raw[i * kResourceEntrySize]), Le32(&raw[i * kResourceEntrySize + 4])};
    return entries;
}

// The subdirectory under the id entry `id`; names (high bit set) never match
// an id. Subdirectory offsets count from the root directory at `root`.
std::optional<std::uint64_t> FindSubdirectory(const PeImage& image, std::uint64_t root, std::uint64_t directory,
                                              std::uint32_t id) {
    const auto entries = ReadDirectory(image, directory);
    if (!entries) return std::nullopt;
    const auto found = std::find_if(entries->begin(), entries->end(),
                                    [id](const ResourceEntry& e) { return e.Name == id; });
    if (found == entries->end() || !(found->Target & kResourceHighBit)) return std::nullopt;
    return root + (found->Target & ~kResourceHighBit);
}

}  // namespace

std::vector<std::uint8_t> ReadPeVersionResource(platform::ByteSource& source) {
    const std::optional<PeImage> image = PeImage::Read(source);
    if (!image) return {};
    const std::optional<PeDataDirectory> resources = image->DataDirectory(PeImage::kResourceDirectory);
    if (!resources || resources->Rva == 0 || resources->Size == 0) return {};
    const std::uint64_t root = resources->Rva;
    const auto versions = FindSubdirectory(*image, root, root, kRtVersion);
    if (!versions) return {};
    const auto languages = FindSubdirectory(*image, root, *versions, kVersionInfoName);
    if (!languages) return {};
    const auto entries = ReadDirectory(*image, *languages);
    if (!entries || entries->empty()) return {};
    // The language Windows picks for a neutral request, as on a US English
    // system: neutral, US English, English, else the first one listed.
    const ResourceEntry* chosen = &entries->front();
    for (const std::uint32_t language : kLanguagePreference) {
        const auto found = std::find_if(entries->begin(), entries->end(),
                                        [language](const ResourceEntry& e) { return e.Name == language; });
        if (found != entries->end()) {
            chosen = &*found;
            break;
        }
    }
    if (chosen->Target & kResourceHighBit) return {};

    std::array<std::uint8_t, kResourceDataEntrySize> dataEntry{};
    if (!image->ReadRva(root + chosen->Target, dataEntry)) return {};
    const std::uint32_t dataRva = Le32(&dataEntry[0]);
    const std::uint32_t dataSize = Le32(&dataEntry[4]);
    // The whole declared resource must lie in the file, though only what a
    // version block can describe is read.
    std::array<std::uint8_t, 1> lastByte{};
    if (dataSize == 0 || !image->ReadRva(std::uint64_t{dataRva} + dataSize - 1, lastByte)) return {};
    std::vector<std::uint8_t> data(std::min(dataSize, kMaxVersionResourceBytes));
    if (!image->ReadRva(dataRva, data)) return {};
    return data;
}

std::vector<std::uint8_t> ReadPeVersionResource(const std::string& path) {
    platform::FileSource file(path);
    return ReadPeVersionResource(file);
}

}  // namespace qarv
