#include "version/pe_image.hpp"

#include <algorithm>
#include <array>

#include "util/little_endian.hpp"
#include "version/pe_layout.hpp"

namespace qarv {
namespace {

using namespace pe_layout;

[[nodiscard]] bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) noexcept {
    return offset <= size && length <= size - offset;
}

}  // namespace

std::optional<PeImage> PeImage::Read(platform::ByteSource& source) {
    std::array<std::uint8_t, 2> magic{};
    std::array<std::uint8_t, 4> field{};
    if (!source.ReadAt(0, magic) || Le16(magic.data()) != kDosMagic) return std::nullopt;
    if (!source.ReadAt(kDosPeOffsetField, field)) return std::nullopt;
    const std::uint64_t peOffset = Le32(field.data());
    if (!source.ReadAt(peOffset, field) || Le32(field.data()) != kPeSignature) return std::nullopt;

    std::array<std::uint8_t, kFileHeaderSize> fileHeader{};
    const std::uint64_t fileHeaderOffset = peOffset + 4;
    if (!source.ReadAt(fileHeaderOffset, fileHeader)) return std::nullopt;
    const std::size_t sectionCount = Le16(&fileHeader[kFileNumberOfSections]);
    const std::size_t optionalSize = Le16(&fileHeader[kFileSizeOfOptionalHeader]);

    // The optional header (at most 64 KiB, its size being 16-bit) and the
    // section table (at most 65535 headers, by the 16-bit count) must lie in
    // the file before either is read.
    const std::uint64_t optionalOffset = fileHeaderOffset + kFileHeaderSize;
    const std::uint64_t tableOffset = optionalOffset + optionalSize;
    const std::size_t tableSize = sectionCount * kSectionHeaderSize;
    if (!Inside(tableOffset, tableSize, source.Size())) return std::nullopt;
    PeImage image(source);
    image.optionalHeader_.resize(optionalSize);
    std::vector<std::uint8_t> table(tableSize);
    if (!source.ReadAt(optionalOffset, image.optionalHeader_) || !source.ReadAt(tableOffset, table)) return std::nullopt;
    image.sections_.reserve(sectionCount);
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::uint8_t* header = &table[i * kSectionHeaderSize];
        image.sections_.push_back({Le32(header + kSectionVirtualAddress), Le32(header + kSectionSizeOfRawData),
                                   Le32(header + kSectionPointerToRawData)});
    }
    image.headersEnd_ = tableOffset + tableSize;
    return image;
}

std::optional<PeDataDirectory> PeImage::DataDirectory(std::uint32_t index) const {
    // Every field is checked against the size the file header declares.
    const std::vector<std::uint8_t>& header = optionalHeader_;
    if (header.size() < 2) return std::nullopt;
    std::size_t countField = 0;
    switch (Le16(header.data())) {
        case kPe32Magic: countField = kPe32Directories - 4; break;  // NumberOfRvaAndSizes
        case kPe32PlusMagic: countField = kPe32PlusDirectories - 4; break;
        default: return std::nullopt;
    }
    if (countField + 4 > header.size()) return std::nullopt;
    const std::uint32_t count = Le32(&header[countField]);
    const std::uint64_t entry = countField + 4 + std::uint64_t{index} * kDataDirectorySize;
    if (index >= count || entry + kDataDirectorySize > header.size()) return std::nullopt;
    const auto at = static_cast<std::size_t>(entry);  // inside the header, so it fits
    return PeDataDirectory{Le32(&header[at]), Le32(&header[at + 4])};
}

std::optional<std::uint64_t> PeImage::FileOffset(std::uint64_t rva, std::uint64_t length) const {
    for (const PeSection& s : sections_) {
        if (rva < s.VirtualAddress) continue;
        const std::uint64_t delta = rva - s.VirtualAddress;
        if (delta > s.SizeOfRawData || length > s.SizeOfRawData - delta) continue;
        const std::uint64_t offset = s.PointerToRawData + delta;
        if (!Inside(offset, length, source_->Size())) return std::nullopt;
        return offset;
    }
    return std::nullopt;
}

bool PeImage::ReadRva(std::uint64_t rva, std::span<std::uint8_t> out) const {
    const std::optional<std::uint64_t> offset = FileOffset(rva, out.size());
    return offset && source_->ReadAt(*offset, out);
}

std::optional<std::uint64_t> PeImage::ImageEnd() const {
    std::uint64_t end = headersEnd_;
    for (const PeSection& s : sections_) {
        if (s.SizeOfRawData == 0) continue;  // uninitialised data occupies no file bytes
        if (!Inside(s.PointerToRawData, s.SizeOfRawData, source_->Size())) return std::nullopt;
        end = std::max(end, std::uint64_t{s.PointerToRawData} + s.SizeOfRawData);
    }
    return end;
}

}  // namespace qarv
