/*
 * Rebuilds a PE image in memory around a new resource tree and computes PE checksums. The rebuild
 * first checks the headers, then scans the section table for the section holding the resources and
 * for the ends of the image in memory and in the file. From these it picks a place, copies the
 * bytes in front of it, appends the laid-out tree and patches the headers in the copy. The
 * checksum comes last because it covers everything written before it. The summing class also
 * serves callers that feed a file in pieces.
 */
#include "version/pe_resource_writer.hpp"

#include <algorithm>

#include "util/little_endian.hpp"
#include "version/pe_layout.hpp"

namespace qarv {
namespace {

using namespace pe_layout;

// Given only to a section header made here; a section reused in place keeps its own
// characteristics.
constexpr std::uint32_t kInitializedReadOnlyData = 0x4000'0040;  // CNT_INITIALIZED_DATA | MEM_READ

// Rounds up to a multiple: 0x201 at alignment 0x200 gives 0x400, while 0x400 stays as it is. The
// alignment must not be zero, since it is divided by.
std::uint64_t Align(std::uint64_t value, std::uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

}  // namespace

// The parity of each byte's offset in the file decides its half of a word, so a piece may begin at
// an odd offset and pieces may come in any order.
void PeChecksumSum::Add(std::uint64_t offset, std::span<const std::uint8_t> bytes) noexcept {
    // Far below 2^64 for any file of 4 GiB: the carries are folded once, at the end.
    for (std::size_t i = 0; i < bytes.size(); ++i, ++offset) {
        // Leaving out the field's own four bytes makes the result independent of the checksum
        // stored there before.
        if (offset >= field_ && offset < field_ + 4) continue;
        // Words are little-endian: 0x34 at offset 0 and 0x12 at offset 1 add 0x34 + 0x1200 =
        // 0x1234.
        sum_ += std::uint64_t{bytes[i]} << (8 * (offset & 1));
    }
}

std::uint32_t PeChecksumSum::Value(std::uint64_t fileSize) const noexcept {
    // Folds a copy, so more bytes can still be added afterwards. One fold may carry again, hence
    // the loop: 0x2FFFF becomes 0x10001, then 2.
    std::uint64_t sum = sum_;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    // The length is added after the folding, so the result can be wider than 16 bits.
    return static_cast<std::uint32_t>(sum + fileSize);
}

std::optional<std::size_t> PeChecksumField(std::span<const std::uint8_t> image) {
    if (image.size() < kDosPeOffsetField + 4 || image[0] != 'M' || image[1] != 'Z') return std::nullopt;
    const std::size_t pe = Le32(&image[kDosPeOffsetField]);
    // The field has the same offset in PE32 and PE32+ optional headers, so the magic need not be
    // read.
    const std::uint64_t field = pe + 4 + kFileHeaderSize + kOptCheckSum;
    // The bounds are tested before the signature is read; 0x4550 is "PE" and two zero bytes, read
    // as little-endian.
    if (pe > image.size() || field + 4 > image.size() || Le32(&image[pe]) != 0x4550) return std::nullopt;
    return static_cast<std::size_t>(field);
}

std::uint32_t PeChecksum(std::span<const std::uint8_t> image, std::size_t checksumField) {
    PeChecksumSum sum(checksumField);
    sum.Add(0, image);
    return sum.Value(image.size());
}

// Works on a copy and leaves the given image alone; the reason is written only on failure.
std::optional<std::vector<std::uint8_t>> ReplaceResources(std::span<const std::uint8_t> image, const ResourceTree& tree,
                                                         std::string& reason) {
    const auto fail = [&](const char* why) {
        reason = why;
        return std::nullopt;
    };
    // Subtracting after the first test avoids a sum of offset and length that could wrap around.
    const auto inside = [&](std::uint64_t offset, std::uint64_t length) {
        return offset <= image.size() && length <= image.size() - offset;
    };
    if (!inside(kDosPeOffsetField, 4)) return fail("not a Windows program");
    const std::size_t pe = Le32(&image[kDosPeOffsetField]);
    // The signature is read only once its offset is known to lie inside the file.
    if (image[0] != 'M' || image[1] != 'Z' || !inside(pe, 4 + kFileHeaderSize) || Le32(&image[pe]) != 0x4550)
        return fail("not a Windows program");
    const std::size_t fileHeader = static_cast<std::size_t>(pe) + 4;
    const std::size_t sectionCount = Le16(&image[fileHeader + kFileNumberOfSections]);
    const std::size_t optionalSize = Le16(&image[fileHeader + kFileSizeOfOptionalHeader]);
    const std::size_t opt = fileHeader + kFileHeaderSize;
    const std::size_t table = opt + optionalSize;
    if (!inside(opt, optionalSize) || !inside(table, sectionCount * kSectionHeaderSize) || optionalSize < 2)
        return fail("its headers lie outside the file");
    const std::uint16_t magic = Le16(&image[opt]);
    const std::size_t directories = magic == kPe32Magic ? kPe32Directories : magic == kPe32PlusMagic ? kPe32PlusDirectories : 0;
    // The word just before the directories is their count. It must reach past the certificate
    // entry, which comes after the resource entry, so both can be patched later. The count is only
    // a claim, so the optional header's size must also have room for them.
    if (directories == 0 || optionalSize < directories || Le32(&image[opt + directories - 4]) <= kCertificateDirectory ||
        optionalSize < directories + (kCertificateDirectory + 1) * kDataDirectorySize)
        return fail("its optional header has no resource directory");
    const std::uint32_t fileAlignment = Le32(&image[opt + kOptFileAlignment]);
    const std::uint32_t sectionAlignment = Le32(&image[opt + kOptSectionAlignment]);
    // A power of two shares no bit with its predecessor: 0x200 & 0x1FF is 0. Zero would pass that
    // test too, so it is refused separately, before Align divides by it.
    if (fileAlignment == 0 || sectionAlignment == 0 || (fileAlignment & (fileAlignment - 1)) != 0 ||
        (sectionAlignment & (sectionAlignment - 1)) != 0)
        return fail("its alignments are not powers of two");

    // The section that holds the resource directory now, and the last one by address and by file offset.
    const std::size_t resourceField = opt + directories + kResourceDirectory * kDataDirectorySize;
    const std::uint32_t resourceRva = Le32(&image[resourceField]);
    std::optional<std::size_t> resources;
    std::size_t lastByAddress = 0, lastInFile = 0;
    // Starting at the end of the section table keeps the headers within the image even when no
    // section has file data.
    std::uint64_t imageEnd = table + sectionCount * kSectionHeaderSize, virtualEnd = 0;
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::uint8_t* s = &image[table + i * kSectionHeaderSize];
        const std::uint32_t va = Le32(s + kSectionVirtualAddress);
        const std::uint32_t raw = Le32(s + kSectionSizeOfRawData);
        const std::uint32_t pointer = Le32(s + kSectionPointerToRawData);
        // The larger of both sizes counts, so a section whose virtual size is 0 still covers its
        // raw bytes.
        const std::uint64_t span = std::max<std::uint64_t>(Le32(s + kSectionVirtualSize), raw);
        if (raw > 0 && !inside(pointer, raw)) return fail("a section lies outside the file");
        // The address is compared before the subtraction, which would otherwise wrap for sections
        // that start above it.
        if (resourceRva != 0 && resourceRva >= va && resourceRva - va < span) resources = i;
        if (std::uint64_t{va} + span >= virtualEnd) {
            virtualEnd = std::uint64_t{va} + span;
            lastByAddress = i;
        }
        if (raw > 0 && std::uint64_t{pointer} + raw >= imageEnd) {
            imageEnd = std::uint64_t{pointer} + raw;
            lastInFile = i;
        }
    }

    std::vector<std::uint8_t> out;
    std::size_t header = 0;  // the section header that describes the new resources
    std::uint64_t pointer = 0, va = 0, oldRaw = 0;
    // The new tree may be larger than the old, so the section is reused only when nothing follows
    // it in memory or in the file. With .reloc behind .rsrc, a new section is made instead. A
    // section without raw data occupies no place in the file, so only its address matters.
    const bool inPlace = resources && *resources == lastByAddress &&
                         (*resources == lastInFile || Le32(&image[table + *resources * kSectionHeaderSize +
                                                                  kSectionSizeOfRawData]) == 0);
    if (inPlace) {
        header = table + *resources * kSectionHeaderSize;
        va = Le32(&image[header + kSectionVirtualAddress]);
        oldRaw = Le32(&image[header + kSectionSizeOfRawData]);
        // Without raw data there is no old place in the file, so the tree goes behind all the
        // other sections' data.
        pointer = oldRaw > 0 ? Le32(&image[header + kSectionPointerToRawData]) : Align(imageEnd, fileAlignment);
        out.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(pointer, imageEnd)));
    } else {
        // A new last section: its header must fit before the first section's data.
        header = table + sectionCount * kSectionHeaderSize;
        const std::uint32_t sizeOfHeaders = Le32(&image[opt + kOptSizeOfHeaders]);
        // The new header may grow only up to the end of the headers or the first raw data,
        // whichever comes first.
        std::uint64_t firstData = sizeOfHeaders;
        for (std::size_t i = 0; i < sectionCount; ++i) {
            const std::uint8_t* s = &image[table + i * kSectionHeaderSize];
            if (Le32(s + kSectionSizeOfRawData) > 0) firstData = std::min<std::uint64_t>(firstData, Le32(s + kSectionPointerToRawData));
        }
        if (header + kSectionHeaderSize > firstData || sectionCount >= 96)
            return fail("its headers have no room for another section");
        // The first section boundary past everything mapped: an end of 0x5234 with alignment
        // 0x1000 gives 0x6000.
        va = Align(virtualEnd, sectionAlignment);
        pointer = Align(imageEnd, fileAlignment);
        out.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(imageEnd));
        // The gap behind the table may hold other bytes, and the fields not set below must be
        // zero.
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(header),
                  out.begin() + static_cast<std::ptrdiff_t>(header + kSectionHeaderSize), 0);
        std::copy_n(".rsrc", 5, out.begin() + static_cast<std::ptrdiff_t>(header));
        PutLe32(&out[header + kSectionCharacteristics], kInitializedReadOnlyData);
        PutLe16(&out[fileHeader + kFileNumberOfSections], static_cast<std::uint16_t>(sectionCount + 1));
    }
    // Layout takes a 32-bit address, so the cast must not cut it.
    if (va > 0xFFFF'FFFFu) return fail("its sections reach beyond 4 GiB");

    const std::vector<std::uint8_t> section = tree.Layout(static_cast<std::uint32_t>(va));
    const std::uint64_t raw = Align(section.size(), fileAlignment);
    // Fills the gap with zeros when the aligned position lies past the bytes copied.
    out.resize(static_cast<std::size_t>(pointer), 0);
    out.insert(out.end(), section.begin(), section.end());
    out.resize(static_cast<std::size_t>(pointer + raw), 0);

    // The virtual size is exact and the raw size is rounded up: 0x1234 bytes at file alignment
    // 0x200 take 0x1400 in the file.
    PutLe32(&out[header + kSectionVirtualSize], static_cast<std::uint32_t>(section.size()));
    PutLe32(&out[header + kSectionVirtualAddress], static_cast<std::uint32_t>(va));
    PutLe32(&out[header + kSectionSizeOfRawData], static_cast<std::uint32_t>(raw));
    PutLe32(&out[header + kSectionPointerToRawData], static_cast<std::uint32_t>(pointer));
    const std::uint32_t initialized = Le32(&out[opt + kOptSizeOfInitializedData]);
    // Takes off the old section's share before adding the new one; the minimum keeps a field that
    // is too small from wrapping below zero.
    PutLe32(&out[opt + kOptSizeOfInitializedData],
            static_cast<std::uint32_t>(initialized - std::min<std::uint64_t>(initialized, oldRaw) + raw));
    // The resources are the last section in memory either way.
    PutLe32(&out[opt + kOptSizeOfImage], static_cast<std::uint32_t>(Align(va + section.size(), sectionAlignment)));
    // A symbol table behind the sections is not part of the image that goes in front of an archive.
    if (Le32(&out[fileHeader + kFilePointerToSymbolTable]) >= pointer) {
        PutLe32(&out[fileHeader + kFilePointerToSymbolTable], 0);
        PutLe32(&out[fileHeader + kFileNumberOfSymbols], 0);
    }
    PutLe32(&out[resourceField], static_cast<std::uint32_t>(va));
    PutLe32(&out[resourceField + 4], static_cast<std::uint32_t>(section.size()));
    PutLe32(&out[opt + directories + kCertificateDirectory * kDataDirectorySize], 0);
    PutLe32(&out[opt + directories + kCertificateDirectory * kDataDirectorySize + 4], 0);
    // Must stay the last write, as any later change to the image would make the sum stale.
    PutLe32(&out[opt + kOptCheckSum], PeChecksum(out, opt + kOptCheckSum));
    return out;
}

}  // namespace qarv
