#include "archive/medium/medium_manifest.hpp"

#include <algorithm>
#include <cstring>

#include "util/little_endian.hpp"

namespace qarv {
namespace {

// The mark's first seven bytes; the eighth is the form's number as a digit.
constexpr std::uint8_t kMagic[7] = {'Q', 'A', 'R', 'V', 'M', 'D', 'M'};
constexpr std::size_t kFormAt = 7, kKindAt = 8, kPartsAt = 9, kOffsetAt = 16, kListsAt = 24;

using Decoded = Outcome<std::optional<MediumManifest>>;

std::uint8_t FormDigit(RecordForm form) { return static_cast<std::uint8_t>('0' + static_cast<int>(form)); }

}  // namespace

std::vector<std::uint8_t> EncodeMediumManifest(const MediumManifest& manifest) {
    const std::size_t header = ManifestHeaderSize(manifest.Form);
    std::vector<std::uint8_t> bytes(header + manifest.Parts.size() * kManifestPartSize);
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    bytes[kFormAt] = FormDigit(manifest.Form);
    bytes[kKindAt] = static_cast<std::uint8_t>(manifest.Kind);
    bytes[kPartsAt] = static_cast<std::uint8_t>(manifest.Parts.size());
    PutLe64(bytes.data() + kOffsetAt, manifest.ArchiveOffset);
    if (manifest.Form == RecordForm::BlockLists) PutLe64(bytes.data() + kListsAt, manifest.BlockListsOffset);
    std::uint8_t* at = bytes.data() + header;
    for (const ManifestPart& part : manifest.Parts) {
        PutLe64(at, part.Size);
        std::memcpy(at + 8, part.Digest.data(), part.Digest.size());
        at += kManifestPartSize;
    }
    return bytes;
}

Decoded DecodeMediumManifest(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() ||
        (bytes.size() >= sizeof kManifestRoomMark &&
         std::equal(std::begin(kManifestRoomMark), std::end(kManifestRoomMark), bytes.begin())))
        return std::optional<MediumManifest>();
    if (bytes.size() <= kFormAt || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
        return Decoded::Failure("its record of the medium is not one");
    MediumManifest manifest;
    if (bytes[kFormAt] == FormDigit(RecordForm::WholeParts))
        manifest.Form = RecordForm::WholeParts;
    else if (bytes[kFormAt] == FormDigit(RecordForm::BlockLists))
        manifest.Form = RecordForm::BlockLists;
    else
        return Decoded::Failure("its record of the medium is not one");
    const std::size_t header = ManifestHeaderSize(manifest.Form);
    if (bytes.size() < header) return Decoded::Failure("its record of the medium is cut short");

    const std::uint8_t kind = bytes[kKindAt];
    const std::size_t parts = bytes[kPartsAt];
    if (kind != static_cast<std::uint8_t>(MediumKind::CarriedArchive) &&
        kind != static_cast<std::uint8_t>(MediumKind::Volumes))
        return Decoded::Failure("its record of the medium is of an unknown kind");
    manifest.Kind = static_cast<MediumKind>(kind);
    if (parts == 0 || (manifest.Kind == MediumKind::CarriedArchive && parts != 1))
        return Decoded::Failure("its record of the medium has a wrong number of parts");
    if (bytes.size() < header + parts * kManifestPartSize)
        return Decoded::Failure("its record of the medium is cut short");
    manifest.ArchiveOffset = Le64(bytes.data() + kOffsetAt);
    if (manifest.Kind == MediumKind::Volumes && manifest.ArchiveOffset != 0)
        return Decoded::Failure("its record of the medium places volumes inside the program");
    if (manifest.Form == RecordForm::BlockLists) manifest.BlockListsOffset = Le64(bytes.data() + kListsAt);

    const std::uint8_t* at = bytes.data() + header;
    for (std::size_t index = 0; index < parts; ++index, at += kManifestPartSize) {
        ManifestPart part;
        part.Size = Le64(at);
        std::memcpy(part.Digest.data(), at + 8, part.Digest.size());
        manifest.Parts.push_back(part);
    }
    return std::optional<MediumManifest>(std::move(manifest));
}

}  // namespace qarv
