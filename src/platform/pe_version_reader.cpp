#include "platform/pe_version_reader.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "util/little_endian.hpp"

namespace qarv::platform {
namespace {

// DOS header: "MZ", and at 0x3C the file offset of the PE signature.
constexpr std::uint16_t kDosMagic = 0x5A4D;
constexpr std::uint64_t kDosPeOffsetField = 0x3C;
// "PE\0\0", followed by the 20-byte file header.
constexpr std::uint32_t kPeSignature = 0x00004550;
constexpr std::uint64_t kFileHeaderSize = 20;
constexpr std::size_t kFileNumberOfSections = 2;
constexpr std::size_t kFileSizeOfOptionalHeader = 16;
// Optional header: its magic tells where the data directories start.
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kPe32DirectoryCountField = 92;
constexpr std::uint32_t kPe32PlusDirectoryCountField = 108;
constexpr std::uint32_t kDataDirectorySize = 8;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
// Section header, 40 bytes.
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSectionVirtualAddress = 12;
constexpr std::size_t kSectionSizeOfRawData = 16;
constexpr std::size_t kSectionPointerToRawData = 20;
// Resource directory: 16-byte header with the two entry counts, then 8-byte
// entries (name or id, then data entry or subdirectory offset). Offsets are
// relative to the root directory; the data entry's own offset is an RVA.
constexpr std::uint32_t kResourceDirectorySize = 16;
constexpr std::size_t kDirectoryNamedEntries = 12;
constexpr std::size_t kDirectoryIdEntries = 14;
constexpr std::uint32_t kResourceEntrySize = 8;
constexpr std::uint32_t kResourceDataEntrySize = 16;
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kVersionInfoName = 1;
constexpr std::array<std::uint32_t, 3> kLanguagePreference = {0x0000, 0x0409, 0x0009};

struct Section {
    std::uint32_t VirtualAddress;
    std::uint32_t SizeOfRawData;
    std::uint32_t PointerToRawData;
};

class PeImage {
public:
    explicit PeImage(ByteSource& source) : FSource(source) {}

    // Reads the headers and the section table; false when they are not a PE image's.
    [[nodiscard]] bool Load();
    [[nodiscard]] std::uint32_t ResourceRva() const noexcept { return FResourceRva; }

    // Reads `out.size()` bytes at `rva`; they must lie inside one section's file data.
    [[nodiscard]] bool ReadRva(std::uint64_t rva, std::span<std::uint8_t> out) {
        const std::optional<std::uint64_t> offset = FileOffset(rva, out.size());
        return offset && FSource.ReadAt(*offset, out);
    }

private:
    [[nodiscard]] std::optional<std::uint64_t> FileOffset(std::uint64_t rva, std::uint64_t length) const;

    ByteSource& FSource;
    std::vector<Section> FSections;
    std::uint32_t FResourceRva = 0;
};

bool PeImage::Load() {
    std::array<std::uint8_t, 4> field{};
    std::array<std::uint8_t, 2> magic{};
    if (!FSource.ReadAt(0, magic) || Le16(magic.data()) != kDosMagic) return false;
    if (!FSource.ReadAt(kDosPeOffsetField, field)) return false;
    const std::uint64_t peOffset = Le32(field.data());
    if (!FSource.ReadAt(peOffset, field) || Le32(field.data()) != kPeSignature) return false;

    std::array<std::uint8_t, kFileHeaderSize> fileHeader{};
    const std::uint64_t fileHeaderOffset = peOffset + 4;
    if (!FSource.ReadAt(fileHeaderOffset, fileHeader)) return false;
    const std::uint32_t sectionCount = Le16(&fileHeader[kFileNumberOfSections]);
    const std::uint32_t optionalSize = Le16(&fileHeader[kFileSizeOfOptionalHeader]);

    // The optional header is read whole (at most 64 KiB, its size being 16-bit)
    // and every field in it is checked against the size it declares.
    const std::uint64_t optionalOffset = fileHeaderOffset + kFileHeaderSize;
    std::vector<std::uint8_t> optional(optionalSize);
    if (optionalSize < 2 || !FSource.ReadAt(optionalOffset, optional)) return false;
    std::uint32_t countField = 0;
    switch (Le16(optional.data())) {
        case kPe32Magic: countField = kPe32DirectoryCountField; break;
        case kPe32PlusMagic: countField = kPe32PlusDirectoryCountField; break;
        default: return false;
    }
    if (countField + 4 > optionalSize) return false;
    const std::uint32_t directoryCount = Le32(&optional[countField]);
    const std::size_t resourceField = countField + 4 + std::size_t{kResourceDirectoryIndex} * kDataDirectorySize;
    if (directoryCount <= kResourceDirectoryIndex || resourceField + kDataDirectorySize > optionalSize) return false;
    FResourceRva = Le32(&optional[resourceField]);
    if (FResourceRva == 0 || Le32(&optional[resourceField + 4]) == 0) return false;

    // At most 65535 sections of 40 bytes: bounded by the 16-bit count.
    std::vector<std::uint8_t> table(sectionCount * kSectionHeaderSize);
    if (sectionCount == 0 || !FSource.ReadAt(optionalOffset + optionalSize, table)) return false;
    FSections.reserve(sectionCount);
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        const std::uint8_t* header = &table[i * kSectionHeaderSize];
        FSections.push_back({Le32(header + kSectionVirtualAddress), Le32(header + kSectionSizeOfRawData),
                             Le32(header + kSectionPointerToRawData)});
    }
    return true;
}

std::optional<std::uint64_t> PeImage::FileOffset(std::uint64_t rva, std::uint64_t length) const {
    // Only bytes stored in the file count: the zero-filled tail a section may
    // have in memory is not read.
    for (const Section& s : FSections) {
        if (rva < s.VirtualAddress) continue;
        const std::uint64_t delta = rva - s.VirtualAddress;
        if (delta > s.SizeOfRawData || length > s.SizeOfRawData - delta) continue;
        const std::uint64_t offset = s.PointerToRawData + delta;
        if (offset > FSource.Size() || length > FSource.Size() - offset) return std::nullopt;
        return offset;
    }
    return std::nullopt;
}

struct ResourceEntry {
    std::uint32_t Name;
    std::uint32_t Target;
};

// The entries of the resource directory at `rva`; at most 2 * 65535 by the
// two 16-bit counts, and all of them inside one section.
std::optional<std::vector<ResourceEntry>> ReadDirectory(PeImage& image, std::uint64_t rva) {
    std::array<std::uint8_t, kResourceDirectorySize> header{};
    if (!image.ReadRva(rva, header)) return std::nullopt;
    const std::uint32_t count = std::uint32_t{Le16(&header[kDirectoryNamedEntries])} + Le16(&header[kDirectoryIdEntries]);
    std::vector<std::uint8_t> raw(std::size_t{count} * kResourceEntrySize);
    if (!image.ReadRva(rva + kResourceDirectorySize, raw)) return std::nullopt;
    std::vector<ResourceEntry> entries(count);
    for (std::uint32_t i = 0; i < count; ++i)
        entries[i] = {Le32(&raw[i * kResourceEntrySize]), Le32(&raw[i * kResourceEntrySize + 4])};
    return entries;
}

// The subdirectory under the id entry `id`; names (high bit set) never match an id.
std::optional<std::uint64_t> FindSubdirectory(PeImage& image, std::uint64_t directory, std::uint32_t id) {
    const auto entries = ReadDirectory(image, directory);
    if (!entries) return std::nullopt;
    const auto found = std::find_if(entries->begin(), entries->end(),
                                    [id](const ResourceEntry& e) { return e.Name == id; });
    if (found == entries->end() || !(found->Target & kSubdirectoryFlag)) return std::nullopt;
    return std::uint64_t{image.ResourceRva()} + (found->Target & ~kSubdirectoryFlag);
}

}  // namespace

std::vector<std::uint8_t> ReadPeVersionResource(ByteSource& source) {
    PeImage image(source);
    if (!image.Load()) return {};
    const std::uint64_t root = image.ResourceRva();
    const auto versions = FindSubdirectory(image, root, kRtVersion);
    if (!versions) return {};
    const auto languages = FindSubdirectory(image, *versions, kVersionInfoName);
    if (!languages) return {};
    const auto entries = ReadDirectory(image, *languages);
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
    if (chosen->Target & kSubdirectoryFlag) return {};

    std::array<std::uint8_t, kResourceDataEntrySize> dataEntry{};
    if (!image.ReadRva(root + chosen->Target, dataEntry)) return {};
    const std::uint32_t dataRva = Le32(&dataEntry[0]);
    const std::uint32_t dataSize = Le32(&dataEntry[4]);
    // The whole declared resource must lie in the file, though only what a
    // version block can describe is read.
    std::array<std::uint8_t, 1> lastByte{};
    if (dataSize == 0 || !image.ReadRva(std::uint64_t{dataRva} + dataSize - 1, lastByte)) return {};
    std::vector<std::uint8_t> data(std::min(dataSize, kMaxVersionResourceBytes));
    if (!image.ReadRva(dataRva, data)) return {};
    return data;
}

std::vector<std::uint8_t> ReadPeVersionResource(const std::string& path) {
    FileSource file(path);
    return ReadPeVersionResource(file);
}

}  // namespace qarv::platform
