#pragma once
// Where a loader image keeps its record of the medium (medium_manifest.hpp),
// written when the product is made and read by the loader from its own
// image, never guessed from bytes that follow the image:
// - a Windows loader: the RCDATA resource 1, added with the rest of the
//   product's resources, so that a signature made afterwards covers it;
// - a Linux loader: its own section ".qarv.medium", which it reserves
//   (kMaxManifestSize bytes starting with kManifestRoomMark) and reads as
//   its data; the writer fills it in the file.
// A record of block lists points into the program file for its lists
// (block_digests.hpp): after the image for a medium's loader, after the
// archive for a single-file setup; a signature made afterwards follows them.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "archive/medium/medium_manifest.hpp"
#include "platform/byte_source.hpp"
#include "util/outcome.hpp"

namespace qarv {

inline constexpr std::uint16_t kManifestResourceType = 10;  // RCDATA
inline constexpr std::uint16_t kManifestResourceName = 1;
inline constexpr std::string_view kManifestSectionName = ".qarv.medium";

struct LoaderWithManifest {
    std::vector<std::uint8_t> Image;
    std::uint64_t RecordOffset = 0;  // where the record's bytes lie in Image
};

// `image` carrying `record` in place of any record it had. The reason when
// the image has no place for one (a Linux program without the room, a
// Windows image whose resources cannot be laid out again).
[[nodiscard]] Outcome<LoaderWithManifest> PlaceMediumManifest(std::span<const std::uint8_t> image,
                                                              std::span<const std::uint8_t> record);

// A medium's loader: `image` carrying `manifest` (a record of block lists)
// with `blockLists`, the parts' lists one after another, following the
// image, where the record's list offset then points.
[[nodiscard]] Outcome<LoaderWithManifest> PlaceRecordWithBlockLists(std::span<const std::uint8_t> image,
                                                                    MediumManifest manifest,
                                                                    std::span<const std::uint8_t> blockLists);

// The record a program file carries: none for a classic loader (or any
// other program); the reason when it carries one that is malformed.
[[nodiscard]] Outcome<std::optional<MediumManifest>> ReadProgramManifest(platform::ByteSource& program);

// A Windows image without its certificate directory entry: a loader's own
// signature does not cover the product made from it, and the entry would
// hide the archive that follows the image. Other images are returned as given.
[[nodiscard]] std::vector<std::uint8_t> WithoutSignatureEntry(std::vector<std::uint8_t> image);

}  // namespace qarv
