#include "image/resource_writer.hpp"

#include <algorithm>

#include "image/pe_checksum.hpp"
#include "image/pe_image.hpp"
#include "platform/byte_source.hpp"
#include "util/little_endian.hpp"

namespace qarv {
namespace {

using namespace pe_layout;

constexpr std::uint32_t kInitializedReadOnlyData = 0x4000'0040;  // CNT_INITIALIZED_DATA | MEM_READ

}  // namespace

namespace {

// Where the new resources go: the section header that describes them, their
// place in the file and in memory, and the file data of the section they
// replace (0 for a new section).
struct ResourcePlace {
    std::size_t Header = 0;  // in the headers, which lie in memory
    std::uint64_t Pointer = 0;
    std::uint64_t Rva = 0;
    std::uint64_t OldRaw = 0;
};

// The part of the image that stays as it is in front of the new resources,
// and where they go: the resource section itself when it is the last one in
// memory and in the file (or has no file data), so that nothing follows it;
// else a new last section, whose header must fit between the section table
// and the first section's data.
Outcome<ResourcePlace> PlaceResources(const PeImage& pe, std::span<const std::uint8_t> image,
                                      std::vector<std::uint8_t>& out) {
    const std::span<const PeSection> sections = pe.Sections();
    const std::uint32_t resourceRva = pe.DataDirectory(kResourceDirectory)->Rva;
    const std::uint32_t sizeOfHeaders = pe.OptionalField32(kOptSizeOfHeaders);
    std::optional<std::size_t> resources;
    std::uint64_t imageEnd = sizeOfHeaders, firstData = sizeOfHeaders, virtualEnd = sizeOfHeaders;
    std::size_t lastInFile = sections.size();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const PeSection& s = sections[i];
        const std::uint64_t span = std::max(s.VirtualSize, s.SizeOfRawData);
        if (resourceRva != 0 && resourceRva >= s.VirtualAddress && resourceRva - s.VirtualAddress < span) resources = i;
        virtualEnd = std::max(virtualEnd, s.VirtualAddress + span);
        if (s.SizeOfRawData == 0) continue;
        firstData = std::min<std::uint64_t>(firstData, s.PointerToRawData);
        if (std::uint64_t{s.PointerToRawData} + s.SizeOfRawData >= imageEnd) {
            imageEnd = std::uint64_t{s.PointerToRawData} + s.SizeOfRawData;
            lastInFile = i;
        }
    }
    const std::uint32_t fileAlignment = pe.OptionalField32(kOptFileAlignment);
    ResourcePlace place;
    // Sections are in ascending order in memory, so the last one is the last listed.
    if (resources && *resources + 1 == sections.size() &&
        (*resources == lastInFile || sections[*resources].SizeOfRawData == 0)) {
        const PeSection& s = sections[*resources];
        place.Header = static_cast<std::size_t>(pe.SectionTableOffset()) + *resources * kSectionHeaderSize;
        place.Rva = s.VirtualAddress;
        place.OldRaw = s.SizeOfRawData;
        place.Pointer = s.SizeOfRawData > 0 ? s.PointerToRawData : AlignUp(imageEnd, fileAlignment);
        out.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min(place.Pointer, imageEnd)));
        return place;
    }
    place.Header = static_cast<std::size_t>(pe.SectionTableOffset()) + sections.size() * kSectionHeaderSize;
    if (place.Header + kSectionHeaderSize > firstData || sections.size() >= 96)
        return Outcome<ResourcePlace>::Failure("its headers have no room for another section");
    place.Rva = AlignUp(virtualEnd, pe.OptionalField32(kOptSectionAlignment));
    place.Pointer = AlignUp(imageEnd, fileAlignment);
    out.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(imageEnd));
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(place.Header), kSectionHeaderSize, 0);
    std::copy_n(".rsrc", 5, out.begin() + static_cast<std::ptrdiff_t>(place.Header));
    PutLe32(&out[place.Header + kSectionCharacteristics], kInitializedReadOnlyData);
    PutLe16(&out[static_cast<std::size_t>(pe.FileHeaderOffset()) + kFileNumberOfSections],
            static_cast<std::uint16_t>(sections.size() + 1));
    return place;
}

// Makes the headers describe the new resource section of `size` bytes.
void DescribeResources(const PeImage& pe, const ResourcePlace& place, std::uint64_t size, std::vector<std::uint8_t>& out) {
    // Offsets inside the headers, which lie in memory: each fits a size_t.
    const auto opt = static_cast<std::size_t>(pe.OptionalHeaderOffset());
    const auto fileHeader = static_cast<std::size_t>(pe.FileHeaderOffset());
    const std::size_t directories = opt + *pe.DirectoriesOffset();
    const std::uint64_t raw = AlignUp(size, pe.OptionalField32(kOptFileAlignment));
    PutLe32(&out[place.Header + kSectionVirtualSize], static_cast<std::uint32_t>(size));
    PutLe32(&out[place.Header + kSectionVirtualAddress], static_cast<std::uint32_t>(place.Rva));
    PutLe32(&out[place.Header + kSectionSizeOfRawData], static_cast<std::uint32_t>(raw));
    PutLe32(&out[place.Header + kSectionPointerToRawData], static_cast<std::uint32_t>(place.Pointer));
    const std::uint32_t initialized = Le32(&out[opt + kOptSizeOfInitializedData]);
    PutLe32(&out[opt + kOptSizeOfInitializedData],
            static_cast<std::uint32_t>(initialized - std::min<std::uint64_t>(initialized, place.OldRaw) + raw));
    // The resources are the last section in memory either way.
    PutLe32(&out[opt + kOptSizeOfImage],
            static_cast<std::uint32_t>(AlignUp(place.Rva + size, pe.OptionalField32(kOptSectionAlignment))));
    // A symbol table behind the sections is not part of the image that goes in front of an archive.
    if (Le32(&out[fileHeader + kFilePointerToSymbolTable]) >= place.Pointer) {
        PutLe32(&out[fileHeader + kFilePointerToSymbolTable], 0);
        PutLe32(&out[fileHeader + kFileNumberOfSymbols], 0);
    }
    const std::size_t resourceField = directories + kResourceDirectory * kDataDirectorySize;
    PutLe32(&out[resourceField], static_cast<std::uint32_t>(place.Rva));
    PutLe32(&out[resourceField + 4], static_cast<std::uint32_t>(size));
    const std::size_t certificateField = directories + kCertificateDirectory * kDataDirectorySize;
    PutLe32(&out[certificateField], 0);
    PutLe32(&out[certificateField + 4], 0);
    PutLe32(&out[opt + kOptCheckSum], PeChecksum(out, opt + kOptCheckSum));
}

}  // namespace

Outcome<std::vector<std::uint8_t>> ReplaceResources(std::span<const std::uint8_t> image, const ResourceTree& tree) {
    using Result = Outcome<std::vector<std::uint8_t>>;
    platform::MemorySource source(image);
    const std::optional<PeImage> pe = PeImage::Read(source);
    if (!pe) return Result::Failure("not a Windows program");
    if (std::optional<std::string> malformed = pe->Malformation()) return Result::Failure(std::move(*malformed));
    std::vector<std::uint8_t> out;
    const Outcome<ResourcePlace> place = PlaceResources(*pe, image, out);
    if (!place) return Result::Failure(place.Reason());
    const std::optional<std::vector<std::uint8_t>> section = tree.Layout(static_cast<std::uint32_t>(place->Rva));
    const std::uint64_t raw = section ? AlignUp(section->size(), pe->OptionalField32(kOptFileAlignment)) : 0;
    if (!section || place->Rva + raw > 0xFFFF'FFFFu || place->Pointer + raw > 0xFFFF'FFFFu)
        return Result::Failure("its resources would not fit in a program");
    out.resize(static_cast<std::size_t>(place->Pointer), 0);
    out.insert(out.end(), section->begin(), section->end());
    out.resize(static_cast<std::size_t>(place->Pointer + raw), 0);
    DescribeResources(*pe, *place, section->size(), out);
    return out;
}

}  // namespace qarv
