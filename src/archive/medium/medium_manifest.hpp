#pragma once
// What a loader knows of the archive it was made with: a record written into
// the loader's image when it is made (covered by a signature made afterwards)
// that names, for a single-file setup, where its archive lies inside the
// program, and for a medium of volumes, how many there are; and for each
// part its size and a digest. A loader that carries one uses no byte of an
// archive before it matches; a loader without one is the classic loader.
//
// The record comes in two forms, told apart by the eighth byte of its mark,
// so that a loader reads both and a loader that knows only the first refuses
// the second as malformed (its mark is not one it knows):
// - "QARVMDM1", whole parts: each part's digest is the SHA-256 of the whole
//   part, so a part is hashed whole before its first byte is used;
// - "QARVMDM2", block lists: each part's digest is the SHA-256 of the
//   part's block-digest list (block_digests.hpp), which the program file
//   carries at the record's list offset; each block is checked as it is read.
//
// The record, little-endian:
//   0  8  "QARVMDM1" or "QARVMDM2"
//   8  1  kind: 1 = the archive inside the program, 2 = volumes
//   9  1  parts: 1 for kind 1, 1..255 for kind 2
//  10  6  zero
//  16  8  where the archive starts inside the program (kind 1), else 0
//  24  8  block lists only: where the parts' block-digest lists start in the
//         program file, one after another, volume 1's first
//  24 or 32: per part: 8 size, 32 SHA-256
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "archive/format/archive_format.hpp"
#include "util/outcome.hpp"
#include "util/sha256.hpp"

namespace qarv {

enum class MediumKind : std::uint8_t {
    CarriedArchive = 1,  // the archive follows the loader's image in one file
    Volumes = 2,         // setup.1, setup.2, ... beside the loader
};

// What a part's digest covers.
enum class RecordForm : std::uint8_t {
    WholeParts = 1,  // the whole part: written by the loaders of before
    BlockLists = 2,  // the part's block-digest list, carried by the program
};

struct ManifestPart {
    std::uint64_t Size = 0;
    Sha256Digest Digest{};
    friend bool operator==(const ManifestPart&, const ManifestPart&) = default;
};

struct MediumManifest {
    MediumKind Kind = MediumKind::Volumes;
    std::uint64_t ArchiveOffset = 0;  // CarriedArchive: where it starts in the program file
    std::vector<ManifestPart> Parts;  // CarriedArchive: one; Volumes: volume 1 first
    RecordForm Form = RecordForm::WholeParts;
    std::uint64_t BlockListsOffset = 0;  // BlockLists: where the lists start in the program file
    friend bool operator==(const MediumManifest&, const MediumManifest&) = default;
};

inline constexpr std::size_t kManifestHeaderSize = 24;           // whole parts
inline constexpr std::size_t kBlockListManifestHeaderSize = 32;  // block lists
inline constexpr std::size_t kManifestPartSize = 40;
inline constexpr std::size_t kMaxManifestParts = kMaxArchiveVolumes;  // one part per volume
// The most a record of either form takes: the room a loader keeps for one
// where it cannot grow.
inline constexpr std::size_t kMaxManifestSize = kBlockListManifestHeaderSize + kMaxManifestParts * kManifestPartSize;
// What such a room holds until a record fills it: these eight bytes, then
// zeros.
inline constexpr std::uint8_t kManifestRoomMark[8] = {'Q', 'A', 'R', 'V', 'R', 'O', 'O', 'M'};

// Where the parts start in a record of `form`.
[[nodiscard]] constexpr std::size_t ManifestHeaderSize(RecordForm form) noexcept {
    return form == RecordForm::BlockLists ? kBlockListManifestHeaderSize : kManifestHeaderSize;
}

// The record's bytes.
[[nodiscard]] std::vector<std::uint8_t> EncodeMediumManifest(const MediumManifest& manifest);
// The record in `bytes` (which may go on past it, a room's zeros): none when
// they hold no record (nothing, or a room not yet filled); the reason when
// they start like a record that is malformed.
[[nodiscard]] Outcome<std::optional<MediumManifest>> DecodeMediumManifest(std::span<const std::uint8_t> bytes);

}  // namespace qarv
