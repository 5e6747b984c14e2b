#pragma once
// The block-digest list of some bytes, as a writer stores it: the SHA-256 of
// each block, 32 bytes a block.
#include <algorithm>
#include <span>

#include "archive/medium/block_digests.hpp"

namespace qarv::test {

inline BlockDigests BlockListOf(std::span<const std::uint8_t> bytes) {
    BlockDigests list;
    for (std::size_t at = 0; at < bytes.size(); at += kCheckedBlockSize) {
        const Sha256Digest digest = Sha256Of(bytes.subspan(at, std::min(kCheckedBlockSize, bytes.size() - at)));
        list.insert(list.end(), digest.begin(), digest.end());
    }
    return list;
}

}  // namespace qarv::test
