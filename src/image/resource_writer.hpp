#pragma once
// Gives a PE image (PE32 or PE32+) another resource tree: the loader that
// `qarv create --sfx` puts in front of an archive then carries the product's
// version information and icon. The result is a whole, valid image, ready
// for the archive to follow it and for a signature made afterwards:
//
// - the resource section is laid out again where it was when it is the
//   image's last section, else as a new last section ".rsrc" (the old one
//   then lies unused);
// - the section's raw and virtual sizes, SizeOfInitializedData, SizeOfImage
//   and the resource data directory follow it, on the image's alignments;
// - the certificate directory is cleared (a signature of the loader covers
//   other bytes), and the checksum field is computed anew.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/resource_tree.hpp"
#include "util/outcome.hpp"

namespace qarv {

// The image with `tree` as its resources; the reason when the image is not
// a PE file whose headers can take the change (no room for a new section
// header, headers that do not add up) or the tree cannot be laid out.
[[nodiscard]] Outcome<std::vector<std::uint8_t>> ReplaceResources(std::span<const std::uint8_t> image,
                                                                 const ResourceTree& tree);

}  // namespace qarv
