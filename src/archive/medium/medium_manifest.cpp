#include "archive/medium/medium_manifest.hpp"

#include <algorithm>
#include <cstring>

#include "util/little_endian.hpp"

namespace qarv {
namespace {

constexpr std::uint8_t kMagic[8] = {'Q', 'A', 'R', 'V', 'M', 'D', 'M', '1'};
constexpr std::size_t kKindAt = 8, kPartsAt = 9, kOffsetAt = 16;

using Decoded = Outcome<std::optional<MediumManifest>>;

}  // namespace

std::vector<std::uint8_t> EncodeMediumManifest(const MediumManifest& manifest) {
    std::vector<std::uint8_t> bytes(kManifestHeaderSize + manifest.Parts.size() * kManifestPartSize);
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    bytes[kKindAt] = static_cast<std::uint8_t>(manifest.Kind);
    bytes[kPartsAt] = static_cast<std::uint8_t>(manifest.Parts.size());
    PutLe64(bytes.data() + kOffsetAt, manifest.ArchiveOffset);
    std::uint8_t* at = bytes.data() + kManifestHeaderSize;
    for (const ManifestPart& part : manifest.Parts) {
        PutLe64(at, part.Size);
        std::memcpy(at + 8, part.Digest.data(), part.Digest.size());
        at += kManifestPartSize;
    }
    return bytes;
}

Decoded DecodeMediumManifest(std::span<const std::uint8_t> bytes) {
    const auto startsWith = [&](const std::uint8_t(&mark)[8]) {
        return bytes.size() >= sizeof mark && std::equal(std::begin(mark), std::end(mark), bytes.begin());
    };
    if (bytes.empty() || startsWith(kManifestRoomMark)) return std::optional<MediumManifest>();
    if (!startsWith(kMagic)) return Decoded::Failure("its record of the medium is not one");
    if (bytes.size() < kManifestHeaderSize) return Decoded::Failure("its record of the medium is cut short");

    MediumManifest manifest;
    const std::uint8_t kind = bytes[kKindAt];
    const std::size_t parts = bytes[kPartsAt];
    if (kind != static_cast<std::uint8_t>(MediumKind::CarriedArchive) &&
        kind != static_cast<std::uint8_t>(MediumKind::Volumes))
        return Decoded::Failure("its record of the medium is of an unknown kind");
    manifest.Kind = static_cast<MediumKind>(kind);
    if (parts == 0 || (manifest.Kind == MediumKind::CarriedArchive && parts != 1))
        return Decoded::Failure("its record of the medium has a wrong number of parts");
    if (bytes.size() < kManifestHeaderSize + parts * kManifestPartSize)
        return Decoded::Failure("its record of the medium is cut short");
    manifest.ArchiveOffset = Le64(bytes.data() + kOffsetAt);
    if (manifest.Kind == MediumKind::Volumes && manifest.ArchiveOffset != 0)
        return Decoded::Failure("its record of the medium places volumes inside the program");

    const std::uint8_t* at = bytes.data() + kManifestHeaderSize;
    for (std::size_t index = 0; index < parts; ++index, at += kManifestPartSize) {
        ManifestPart part;
        part.Size = Le64(at);
        std::memcpy(part.Digest.data(), at + 8, part.Digest.size());
        manifest.Parts.push_back(part);
    }
    return std::optional<MediumManifest>(std::move(manifest));
}

}  // namespace qarv
