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

#include "version/pe_resource_tree.hpp"

namespace qarv {

// The image with `tree` as its resources; none, with the reason, when the
// image is not a PE file whose headers can take the change (no room for a
// new section header, a malformed header).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReplaceResources(std::span<const std::uint8_t> image,
                                                                       const ResourceTree& tree, std::string& reason);

// The PE checksum: the one's complement sum of the file's 16-bit words with
// the checksum field left out, plus the file's length. Summed piece by piece,
// so that a file written in parts (a program, then the archive behind it)
// gets the checksum of all of it; each byte is added once, at its offset.
class PeChecksumSum {
public:
    explicit PeChecksumSum(std::uint64_t checksumField) noexcept : field_(checksumField) {}
    void Add(std::uint64_t offset, std::span<const std::uint8_t> bytes) noexcept;
    [[nodiscard]] std::uint32_t Value(std::uint64_t fileSize) const noexcept;

private:
    std::uint64_t field_;
    std::uint64_t sum_ = 0;
};

// Where the checksum field of a PE image lies; none when it is not one.
[[nodiscard]] std::optional<std::size_t> PeChecksumField(std::span<const std::uint8_t> image);

// The PE checksum of a whole image whose checksum field is at `checksumField`.
[[nodiscard]] std::uint32_t PeChecksum(std::span<const std::uint8_t> image, std::size_t checksumField);

}  // namespace qarv
