#include "archive/medium/block_digests.hpp"

#include <algorithm>
#include <cstring>

namespace qarv {

std::vector<std::uint8_t> EncodeBlockDigests(const BlockDigests& digests) {
    std::vector<std::uint8_t> bytes(digests.size() * sizeof(Sha256Digest));
    for (std::size_t i = 0; i < digests.size(); ++i)
        std::memcpy(bytes.data() + i * sizeof(Sha256Digest), digests[i].data(), sizeof(Sha256Digest));
    return bytes;
}

Sha256Digest DigestOfBlockList(const BlockDigests& digests) { return Sha256Of(EncodeBlockDigests(digests)); }

Outcome<BlockDigests> HashBlocks(TStream& file, std::uint64_t offset, std::uint64_t size) {
    std::vector<std::uint8_t> block(kCheckedBlockSize);
    BlockDigests digests;
    digests.reserve(static_cast<std::size_t>(BlockCount(size)));
    if (!file.Seek(static_cast<std::int64_t>(offset))) return Outcome<BlockDigests>::Failure("cannot seek in it");
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done));
        if (file.Read(block.data(), n) != n) return Outcome<BlockDigests>::Failure("it is shorter than written");
        digests.push_back(Sha256Of({block.data(), n}));
        done += n;
    }
    return digests;
}

Outcome<std::vector<BlockDigests>> ReadBlockDigests(platform::ByteSource& program, const MediumManifest& manifest) {
    using Read = Outcome<std::vector<BlockDigests>>;
    if (manifest.Form != RecordForm::BlockLists) return Read::Failure("its record of the medium holds no block lists");
    // Every list's length follows from its part's size, which the record
    // bounds; the lists must lie inside the program before any is read.
    std::uint64_t total = 0;
    for (const ManifestPart& part : manifest.Parts) total += BlockCount(part.Size) * sizeof(Sha256Digest);
    if (manifest.BlockListsOffset > program.Size() || program.Size() - manifest.BlockListsOffset < total)
        return Read::Failure("its block digests are cut short");

    std::vector<BlockDigests> lists;
    std::uint64_t at = manifest.BlockListsOffset;
    std::vector<std::uint8_t> bytes;
    for (const ManifestPart& part : manifest.Parts) {
        bytes.resize(static_cast<std::size_t>(BlockCount(part.Size) * sizeof(Sha256Digest)));
        if (!program.ReadAt(at, bytes)) return Read::Failure("its block digests cannot be read");
        if (Sha256Of(bytes) != part.Digest) return Read::Failure("its block digests are not the ones recorded");
        BlockDigests list(bytes.size() / sizeof(Sha256Digest));
        for (std::size_t i = 0; i < list.size(); ++i)
            std::memcpy(list[i].data(), bytes.data() + i * sizeof(Sha256Digest), sizeof(Sha256Digest));
        lists.push_back(std::move(list));
        at += bytes.size();
    }
    return lists;
}

}  // namespace qarv
