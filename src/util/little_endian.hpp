#pragma once
// Fixed layouts (the archive's directory, the headers and version resources
// of Windows programs) are decoded from named offsets with explicit
// little-endian reads and writes, whatever the host's byte order and alignment.
#include <cstdint>

namespace qarv {

[[nodiscard]] constexpr std::uint16_t Le16(const std::uint8_t* p) noexcept {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

[[nodiscard]] constexpr std::uint32_t Le32(const std::uint8_t* p) noexcept {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

[[nodiscard]] constexpr std::uint64_t Le64(const std::uint8_t* p) noexcept {
    return std::uint64_t{Le32(p)} | (std::uint64_t{Le32(p + 4)} << 32);
}

constexpr void PutLe16(std::uint8_t* p, std::uint16_t v) noexcept {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void PutLe32(std::uint8_t* p, std::uint32_t v) noexcept {
    PutLe16(p, static_cast<std::uint16_t>(v));
    PutLe16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

constexpr void PutLe64(std::uint8_t* p, std::uint64_t v) noexcept {
    PutLe32(p, static_cast<std::uint32_t>(v));
    PutLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace qarv
