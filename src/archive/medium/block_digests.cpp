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

Outcome<BlockDigests> ReadBlockDigests(platform::ByteSource& program, const MediumManifest& manifest) {
    using Read = Outcome<BlockDigests>;
    if (manifest.Form != RecordForm::BlockLists) return Read::Failure("its record of the medium holds no block lists");
    // Every list's length follows from its part's size, which the record
    // bounds; the lists must lie inside the program before any is read.
    std::uint64_t total = 0;
    for (const ManifestPart& part : manifest.Parts) total += BlockListSize(part.Size);
    if (manifest.BlockListsOffset > program.Size() || program.Size() - manifest.BlockListsOffset < total)
        return Read::Failure("its block digests are cut short");
    BlockDigests lists(static_cast<std::size_t>(total));
    if (!program.ReadAt(manifest.BlockListsOffset, lists)) return Read::Failure("its block digests cannot be read");
    std::size_t at = 0;
    for (const ManifestPart& part : manifest.Parts) {
        const auto size = static_cast<std::size_t>(BlockListSize(part.Size));
        if (Sha256Of(std::span(lists).subspan(at, size)) != part.Digest)
            return Read::Failure("its block digests are not the ones recorded");
        at += size;
    }
    return lists;
}

}  // namespace qarv
