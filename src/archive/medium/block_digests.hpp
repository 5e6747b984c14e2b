#pragma once
// A part's block-digest list: the SHA-256 of each block of kCheckedBlockSize
// bytes of the part (the last block as long as what is left), one after
// another, 32 bytes each. A program that records its medium in block lists
// (medium_manifest.hpp) carries the lists of all its parts one after another
// at the record's list offset; the record holds the SHA-256 of each list, so
// nothing of a list is trusted that the record (and through it the
// signature, or the loader's own image) does not cover.
//
// Blocks of 64 KiB: a reader that needs a few bytes of a block hashes all of
// it (members start and end inside blocks, and each reader of a part keeps
// only its own block), so smaller blocks waste less where readers meet; the
// list costs 32 bytes per block, 0.05 % of the part (2.3 MB for a 4.7 GB
// medium, held by the loader while it runs), and hashing 64 KiB at once
// costs the same per byte as hashing more.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "archive/medium/medium_manifest.hpp"
#include "util/TStream.hpp"
#include "util/outcome.hpp"
#include "util/sha256.hpp"

namespace qarv {

inline constexpr std::size_t kCheckedBlockSize = 64 * 1024;

// A list (or several one after another) as it is stored: 32 bytes a block.
using BlockDigests = std::vector<std::uint8_t>;

// The number of blocks of a part of `size` bytes, and the bytes of its list.
[[nodiscard]] constexpr std::uint64_t BlockCount(std::uint64_t size) noexcept {
    return size / kCheckedBlockSize + (size % kCheckedBlockSize != 0 ? 1 : 0);
}
[[nodiscard]] constexpr std::uint64_t BlockListSize(std::uint64_t size) noexcept {
    return BlockCount(size) * sizeof(Sha256Digest);
}

// The list of the `size` bytes of `file` from `offset`. The reason when the
// file ends first; a failed read raises.
[[nodiscard]] Outcome<BlockDigests> HashBlocks(TStream& file, std::uint64_t offset, std::uint64_t size);

// The bytes of the lists of all of `manifest`'s parts, one after another.
[[nodiscard]] std::uint64_t BlockListsSize(const MediumManifest& manifest) noexcept;

// Whether `lists`, as a program carries them at the record's list offset,
// are those of `manifest` (a record of block lists): BlockListsSize bytes,
// each part's list matching the record's digest of it. The reason when not.
[[nodiscard]] Outcome<> CheckBlockDigests(std::span<const std::uint8_t> lists, const MediumManifest& manifest);

}  // namespace qarv
