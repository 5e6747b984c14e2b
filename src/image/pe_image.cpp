#include "image/pe_image.hpp"

#include <algorithm>
#include <array>

#include "util/bounds.hpp"
#include "util/little_endian.hpp"

namespace qarv {
namespace {

using namespace pe_layout;

}  // namespace

std::optional<PeImage> PeImage::Read(platform::ByteSource& source) {
    std::array<std::uint8_t, 2> magic{};
    std::array<std::uint8_t, 4> field{};
    if (!source.ReadAt(0, magic) || Le16(magic.data()) != kDosMagic) return std::nullopt;
    if (!source.ReadAt(kDosPeOffsetField, field)) return std::nullopt;
    // Widened to 64 bits here, so the additions that follow cannot wrap round even for an offset
    // near 4 GiB.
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
    if (!RangeInside(tableOffset, tableSize, source.Size())) return std::nullopt;
    PeImage image(source);
    image.optionalHeader_.resize(optionalSize);
    std::vector<std::uint8_t> table(tableSize);
    if (!source.ReadAt(optionalOffset, image.optionalHeader_) || !source.ReadAt(tableOffset, table)) return std::nullopt;
    image.sections_.reserve(sectionCount);
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::uint8_t* header = &table[i * kSectionHeaderSize];
        image.sections_.push_back({Le32(header + kSectionVirtualSize), Le32(header + kSectionVirtualAddress),
                                   Le32(header + kSectionSizeOfRawData), Le32(header + kSectionPointerToRawData)});
    }
    image.fileHeaderOffset_ = fileHeaderOffset;
    image.headersEnd_ = tableOffset + tableSize;
    return image;
}

bool PeImage::IsLibrary() const {
    std::array<std::uint8_t, 2> flags{};
    return source_->ReadAt(fileHeaderOffset_ + kFileCharacteristics, flags) && (Le16(flags.data()) & kFileDllFlag) != 0;
}

std::optional<std::size_t> PeImage::DirectoriesOffset() const {
    // The magic that tells the two formats apart takes the first two bytes, and the declared size
    // may be smaller than that.
    if (optionalHeader_.size() < 2) return std::nullopt;
    switch (Le16(optionalHeader_.data())) {
        case kPe32Magic: return kPe32Directories;
        case kPe32PlusMagic: return kPe32PlusDirectories;
        default: return std::nullopt;
    }
}

std::optional<std::uint64_t> PeImage::ChecksumFieldOffset() const noexcept {
    if (optionalHeader_.size() < kOptCheckSum + 4) return std::nullopt;
    return OptionalHeaderOffset() + kOptCheckSum;
}

std::uint32_t PeImage::OptionalField32(std::size_t offset) const noexcept {
    // The 0 for a missing field is no accident for the consistency check: it is no power of two,
    // and as a header or image size it is too small, so a short header is refused there.
    return offset + 4 <= optionalHeader_.size() ? Le32(&optionalHeader_[offset]) : 0;
}

std::optional<PeDataDirectory> PeImage::DataDirectory(std::uint32_t index) const {
    // Every field is checked against the size the file header declares.
    const std::vector<std::uint8_t>& header = optionalHeader_;
    const std::optional<std::size_t> directories = DirectoriesOffset();
    if (!directories) return std::nullopt;
    // The count is the four bytes directly before the first directory, in both formats.
    const std::size_t countField = *directories - 4;  // NumberOfRvaAndSizes
    if (countField + 4 > header.size()) return std::nullopt;
    const std::uint32_t count = Le32(&header[countField]);
    // Computed in 64 bits, so that even the largest 32-bit index gives a true position to compare.
    const std::uint64_t entry = countField + 4 + std::uint64_t{index} * kDataDirectorySize;
    // The entry must be covered by the declared count and also lie within the bytes of the header;
    // either alone is not enough.
    if (index >= count || entry + kDataDirectorySize > header.size()) return std::nullopt;
    const auto at = static_cast<std::size_t>(entry);  // inside the header, so it fits
    return PeDataDirectory{Le32(&header[at]), Le32(&header[at + 4])};
}

std::optional<std::uint64_t> PeImage::FileOffset(std::uint64_t rva, std::uint64_t length) const {
    for (const PeSection& s : sections_) {
        if (rva < s.VirtualAddress) continue;
        const std::uint64_t delta = rva - s.VirtualAddress;
        // For a section at 0x1000 with 0x200 bytes of data at file offset 0x400, RVA 0x1180 gives
        // a delta of 0x180. A length of 0x80 just fits and yields 0x580; with 0x81 the next
        // section is tried.
        if (delta > s.SizeOfRawData || length > s.SizeOfRawData - delta) continue;
        const std::uint64_t offset = s.PointerToRawData + delta;
        // The first section that holds the range settles the answer: if its data lies outside the
        // file, no later one is tried.
        if (!RangeInside(offset, length, source_->Size())) return std::nullopt;
        return offset;
    }
    return std::nullopt;
}

bool PeImage::ReadRva(std::uint64_t rva, std::span<std::uint8_t> out) const {
    const std::optional<std::uint64_t> offset = FileOffset(rva, out.size());
    return offset && source_->ReadAt(*offset, out);
}

std::optional<std::uint64_t> PeImage::ImageEnd() const {
    // A file whose sections have no data ends with its section table.
    std::uint64_t end = headersEnd_;
    for (const PeSection& s : sections_) {
        if (s.SizeOfRawData == 0) continue;  // uninitialised data occupies no file bytes
        if (!RangeInside(s.PointerToRawData, s.SizeOfRawData, source_->Size())) return std::nullopt;
        // The pointer is widened before the addition, because the sum of two 32-bit values may
        // need 33 bits.
        end = std::max(end, std::uint64_t{s.PointerToRawData} + s.SizeOfRawData);
    }
    return end;
}

}  // namespace qarv

namespace qarv {
namespace {

// Clearing the lowest set bit leaves nothing of a power of two: 0x200 & 0x1FF is 0, but 0x600 &
// 0x5FF is 0x400.
[[nodiscard]] constexpr bool PowerOfTwo(std::uint32_t value) noexcept { return value != 0 && (value & (value - 1)) == 0; }

// What a section occupies in memory: the loader maps VirtualSize bytes, or
// the file data when a linker left VirtualSize 0.
[[nodiscard]] std::uint64_t MemorySpan(const PeSection& s) noexcept {
    return s.VirtualSize != 0 ? s.VirtualSize : s.SizeOfRawData;
}

}  // namespace

std::optional<std::string> PeImage::Malformation() const {
    const std::optional<PeDataDirectory> resources = DataDirectory(kResourceDirectory);
    // The entries must exist but may be zero, as in a program without resources or certificates.
    if (!resources || !DataDirectory(kCertificateDirectory))
        return "its optional header has no resource or certificate directory";
    if (!PowerOfTwo(OptionalField32(kOptFileAlignment)) || !PowerOfTwo(OptionalField32(kOptSectionAlignment)))
        return "its alignments are not powers of two";
    const std::uint64_t sizeOfHeaders = OptionalField32(kOptSizeOfHeaders);
    if (sizeOfHeaders < headersEnd_) return "its section table reaches past SizeOfHeaders";
    if (sizeOfHeaders > source_->Size()) return "its headers reach past the end of the file";
    std::uint64_t memoryEnd = sizeOfHeaders;
    for (const PeSection& s : sections_) {
        if (s.SizeOfRawData > 0 && !RangeInside(s.PointerToRawData, s.SizeOfRawData, source_->Size()))
            return "a section's data lies outside the file";
        if (s.SizeOfRawData > 0 && s.PointerToRawData < sizeOfHeaders) return "a section's data overlaps the headers";
        // A section at 0x1000 with a VirtualSize of 0x1800 ends at 0x2800, so the next may start
        // at 0x3000 but not at 0x2000. The first section is held against the end of the headers.
        if (s.VirtualAddress < memoryEnd) return "its sections overlap in memory or are out of order";
        memoryEnd = std::uint64_t{s.VirtualAddress} + MemorySpan(s);
    }
    // One test after the loop is enough: if an earlier section ended beyond 4 GiB, the 32-bit
    // address of the next would be below that end and be refused above.
    if (memoryEnd > 0xFFFF'FFFFu) return "its sections reach beyond 4 GiB";
    if (OptionalField32(kOptSizeOfImage) < memoryEnd) return "its SizeOfImage does not cover its sections";
    // A directory with both fields zero means that there are no resources, so there is nothing to
    // place.
    if (resources->Rva != 0 || resources->Size != 0) {
        const bool inOneSection = std::any_of(sections_.begin(), sections_.end(), [&](const PeSection& s) {
            // This comparison comes first, as the unsigned subtraction after it would wrap round
            // for a lower RVA.
            return resources->Rva >= s.VirtualAddress &&
                   RangeInside(resources->Rva - s.VirtualAddress, resources->Size, MemorySpan(s));
        });
        if (!inOneSection) return "its resource directory lies outside its sections";
    }
    return std::nullopt;
}

}  // namespace qarv
