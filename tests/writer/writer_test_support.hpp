#pragma once
// Fixtures for the writer tests: a private scratch folder per test, whole-file
// reads, and a member's compressed bytes gathered from the volumes by the
// reader's rules (DataOffset to LastOffset, volume ends crossed in order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive/TFileHeaderRec.hpp"

namespace qarv::test {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

inline Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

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

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("qarv-") + info->test_suite_name() + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        Dir = fs::temp_directory_path() / name;
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    [[nodiscard]] std::string PathOf(const std::string& name) const { return (Dir / name).string(); }
    // The names in the folder, sorted.
    [[nodiscard]] std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir;
};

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
