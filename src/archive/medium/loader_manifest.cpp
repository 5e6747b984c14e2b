#include "archive/medium/loader_manifest.hpp"

#include <algorithm>

#include "image/elf_image.hpp"
#include "image/pe_image.hpp"
#include "image/resource_tree.hpp"
#include "image/resource_writer.hpp"
#include "util/little_endian.hpp"

namespace qarv {
namespace {

using Placed = Outcome<LoaderWithManifest>;
using Read = Outcome<std::optional<MediumManifest>>;

constexpr std::size_t kDirectoryEntrySize = 8;

Placed PlaceInResource(std::span<const std::uint8_t> image, std::span<const std::uint8_t> record) {
    platform::MemorySource source(image);
    std::optional<ResourceTree> tree = ResourceTree::Read(source);
    if (!tree) return Placed::Failure("its resources are malformed");
    std::vector<Resource> kept;
    for (const Resource& resource : tree->Resources())
        if (!(resource.Type == ResourceId{kManifestResourceType, {}} &&
              resource.Name == ResourceId{kManifestResourceName, {}}))
            kept.push_back(resource);
    ResourceTree edited;
    for (Resource& resource : kept) edited.Add(std::move(resource));
    edited.Add({{kManifestResourceType, {}}, {kManifestResourceName, {}}, 0, 0, {record.begin(), record.end()}});
    Outcome<std::vector<std::uint8_t>> laidOut =
        ReplaceResources(std::vector<std::uint8_t>(image.begin(), image.end()), edited);
    if (!laidOut) return Placed::Failure(laidOut.Reason());
    platform::MemorySource written(*laidOut);
    const std::optional<PeImage> pe = PeImage::Read(written);
    const std::optional<ResourceDataPlace> place =
        pe ? FindResourcePlace(*pe, kManifestResourceType, kManifestResourceName) : std::nullopt;
    if (!place || place->Size != record.size()) return Placed::Failure("its resources could not take the record");
    return LoaderWithManifest{std::move(*laidOut), place->Offset};
}

Placed PlaceInSection(std::span<const std::uint8_t> image, std::span<const std::uint8_t> record) {
    platform::MemorySource source(image);
    const std::optional<ElfSection> room = FindElfSection(source, kManifestSectionName);
    if (!room || room->Size < record.size() || room->Size < sizeof kManifestRoomMark)
        return Placed::Failure(
            "it keeps no room for a record of the medium (a "
            "loader of another kind or version)");
    std::vector<std::uint8_t> out(image.begin(), image.end());
    const auto at = static_cast<std::size_t>(room->Offset);
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(room->Size), std::uint8_t{0});
    std::copy(record.begin(), record.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    // A room that overlaps the headers naming it would be lost by filling it.
    platform::MemorySource written(out);
    const std::optional<ElfSection> again = FindElfSection(written, kManifestSectionName);
    if (!again || again->Offset != room->Offset || again->Size != room->Size)
        return Placed::Failure("its room for a record of the medium overlaps its headers");
    return LoaderWithManifest{std::move(out), room->Offset};
}

}  // namespace

Placed PlaceMediumManifest(std::span<const std::uint8_t> image, std::span<const std::uint8_t> record) {
    platform::MemorySource source(image);
    if (PeImage::Read(source)) return PlaceInResource(image, record);
    if (IsElfFile(source)) return PlaceInSection(image, record);
    return Placed::Failure("it is not a program");
}

Placed PlaceRecordWithBlockLists(std::span<const std::uint8_t> image, MediumManifest manifest,
                                 std::span<const std::uint8_t> blockLists) {
    manifest.BlockListsOffset = 0;
    Placed placed = PlaceMediumManifest(image, EncodeMediumManifest(manifest));
    if (!placed) return placed;
    // The lists start where the laid-out image ends: the record says so, in
    // the same number of bytes.
    std::vector<std::uint8_t>& out = placed->Image;
    manifest.BlockListsOffset = out.size();
    const std::vector<std::uint8_t> record = EncodeMediumManifest(manifest);
    std::copy(record.begin(), record.end(), out.begin() + static_cast<std::ptrdiff_t>(placed->RecordOffset));
    out.insert(out.end(), blockLists.begin(), blockLists.end());
    return placed;
}

Read ReadProgramManifest(platform::ByteSource& program) {
    if (const std::optional<PeImage> pe = PeImage::Read(program)) {
        const std::optional<std::vector<std::uint8_t>> data =
            FindResourceData(*pe, kManifestResourceType, kManifestResourceName, {}, kMaxManifestSize);
        if (!data) return std::optional<MediumManifest>();
        return DecodeMediumManifest(*data);
    }
    const std::optional<ElfSection> room = FindElfSection(program, kManifestSectionName);
    if (!room) return std::optional<MediumManifest>();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(room->Size, kMaxManifestSize)));
    if (!program.ReadAt(room->Offset, bytes)) return Read::Failure("its record of the medium cannot be read");
    return DecodeMediumManifest(bytes);
}

std::vector<std::uint8_t> WithoutSignatureEntry(std::vector<std::uint8_t> image) {
    platform::MemorySource source(image);
    const std::optional<PeImage> pe = PeImage::Read(source);
    const std::optional<std::size_t> directories = pe ? pe->DirectoriesOffset() : std::nullopt;
    if (!pe || !directories || !pe->DataDirectory(PeImage::kCertificateDirectory)) return image;
    const std::uint64_t entry =
        pe->OptionalHeaderOffset() + *directories + std::uint64_t{PeImage::kCertificateDirectory} * kDirectoryEntrySize;
    if (entry + kDirectoryEntrySize > image.size()) return image;
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(entry), kDirectoryEntrySize, std::uint8_t{0});
    return image;
}

}  // namespace qarv
