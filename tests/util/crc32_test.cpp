#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "util/crc32.hpp"

namespace qarv {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Crc32, KnownValues) {
    EXPECT_EQ(Crc32(Bytes("")), 0u);
    EXPECT_EQ(Crc32(Bytes("a")), 0xE8B7BE43u);
    EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);  // the standard check value
    EXPECT_EQ(Crc32(Bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(Crc32, IncrementalEqualsWholeAtEverySplit) {
    std::vector<std::uint8_t> data(100);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 97 + 13);
    const std::uint32_t whole = Crc32(data);
    // The cut runs from 0 to 100 inclusive, so an empty first piece and an empty second piece are
    // both tried.
    for (std::size_t cut = 0; cut <= data.size(); ++cut)
        ASSERT_EQ(Crc32(std::span(data).subspan(cut), Crc32(std::span(data).first(cut))), whole) << cut;
}

// The carry-less multiply path (where the processor has it) against the
// tables: every length around its 16- and 64-byte steps, every alignment,
// and running values carried in, so the folding's set-up, lanes, tail and
// reduction are each met.
TEST(Crc32, FastPathEqualsTheTables) {
    std::vector<std::uint8_t> data(4096 + 64);
    std::uint32_t x = 12345;
    for (std::uint8_t& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    for (std::size_t length : {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 191, 255, 256, 1000, 4095, 4096}) {
        for (std::size_t start = 0; start < 17; ++start) {
            const auto part = std::span(data).subspan(start, length);
            for (const std::uint32_t carried : {0u, 0xFFFFFFFFu, 0x12345678u})
                ASSERT_EQ(Crc32(part, carried), Crc32Portable(part, carried)) << length << " at " << start;
        }
    }
    const std::vector<std::uint8_t> ones(1 << 16, 0xFF);
    EXPECT_EQ(Crc32(ones), Crc32Portable(ones));
}

}  // namespace
}  // namespace qarv
