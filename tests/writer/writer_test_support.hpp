#pragma once
// Fixtures for the writer tests: test data, and a member's compressed bytes
// gathered from the volumes by the reader's rules (DataOffset to LastOffset,
// volume ends crossed in order). Scratch folders and whole files come from
// the shared test support.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/format/TFileHeaderRec.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace qarv::test {

namespace fs = std::filesystem;

inline Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Text-like data: long runs of predicted bytes with literals between.
inline Bytes TextLike(std::size_t n, unsigned seed) {
    static const char* const kWords[] = {"setup ", "archive ", "volume ", "the ", "of ", "install\r\n", "file "};
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(n);
    while (out.size() < n)
        for (const char* w = kWords[rng() % 7]; *w && out.size() < n; ++w) out.push_back(static_cast<std::uint8_t>(*w));
    return out;
}

// Reads volume N (1-based) of `volumes` as the reader would; `volumes[0]` is volume 1.
inline Bytes MemberCompressedBytes(const std::vector<Bytes>& volumes, const TFileHeaderRec& rec) {
    Bytes out;
    const int first = rec.FirstVolume(), last = rec.LastVolume();
    EXPECT_GE(first, 1);
    EXPECT_LE(last, static_cast<int>(volumes.size()));
    if (first < 1 || last > static_cast<int>(volumes.size()) || first > last) return out;
    for (int v = first; v <= last; ++v) {
        const Bytes& volume = volumes[static_cast<std::size_t>(v - 1)];
        const std::size_t from = v == first ? static_cast<std::size_t>(rec.DataOffset()) : 0;
        const std::size_t to = v == last ? static_cast<std::size_t>(rec.LastOffset() + 1) : volume.size();
        EXPECT_LE(from, to);
        EXPECT_LE(to, volume.size());
        if (from > to || to > volume.size()) return out;
        out.insert(out.end(), volume.begin() + static_cast<std::ptrdiff_t>(from), volume.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return out;
}

}  // namespace qarv::test
