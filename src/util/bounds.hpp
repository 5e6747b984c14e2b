#pragma once
// Whether a range a file names lies inside what holds it: every offset and
// size read from a file is hostile, so the test is written once, in 64 bits
// and without a sum that could wrap.
#include <cstdint>
#include <optional>

namespace qarv {

// Whether [offset, offset + length) lies inside [0, size).
[[nodiscard]] constexpr bool RangeInside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) noexcept {
    return offset <= size && length <= size - offset;
}

// The end of [offset, offset + length) when it lies inside [0, size).
[[nodiscard]] constexpr std::optional<std::uint64_t> RangeEndInside(std::uint64_t offset, std::uint64_t length,
                                                                    std::uint64_t size) noexcept {
    if (!RangeInside(offset, length, size)) return std::nullopt;
    return offset + length;
}

}  // namespace qarv
