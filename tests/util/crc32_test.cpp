/*
 * Checks Crc32 against known results and checks that a buffer can be fed in pieces, with the
 * result of one call passed as the second argument of the next.
 */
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

}  // namespace
}  // namespace qarv
