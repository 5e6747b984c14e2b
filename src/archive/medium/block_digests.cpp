#include "archive/medium/block_digests.hpp"

#include <algorithm>

namespace qarv {

Outcome<BlockDigests> HashBlocks(TStream& file, std::uint64_t offset, std::uint64_t size) {
    std::vector<std::uint8_t> block(kCheckedBlockSize);
    BlockDigests digests;
    digests.reserve(static_cast<std::size_t>(BlockListSize(size)));
    if (!file.Seek(static_cast<std::int64_t>(offset))) return Outcome<BlockDigests>::Failure("cannot seek in it");
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done));
        if (file.Read(block.data(), n) != n) return Outcome<BlockDigests>::Failure("it is shorter than written");
        const Sha256Digest digest = Sha256Of({block.data(), n});
        digests.insert(digests.end(), digest.begin(), digest.end());
        done += n;
    }
    return digests;
}

std::uint64_t BlockListsSize(const MediumManifest& manifest) noexcept {
    // At most 255 parts of 2^64 bytes' lists: no sum of them overflows.
    std::uint64_t total = 0;
    for (const ManifestPart& part : manifest.Parts) total += BlockListSize(part.Size);
    return total;
}

Outcome<> CheckBlockDigests(std::span<const std::uint8_t> lists, const MediumManifest& manifest) {
    if (lists.size() != BlockListsSize(manifest)) return Outcome<>::Failure("its block digests are cut short");
    std::size_t at = 0;
    for (const ManifestPart& part : manifest.Parts) {
        const auto size = static_cast<std::size_t>(BlockListSize(part.Size));
        if (Sha256Of(lists.subspan(at, size)) != part.Digest)
            return Outcome<>::Failure("its block digests are not the ones recorded");
        at += size;
    }
    return Outcome<>::Success();
}

}  // namespace qarv
