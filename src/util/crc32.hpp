#pragma once
// CRC-32 (the reflected 0xEDB88320 polynomial of zlib, PNG and ZIP), used for
// the integrity tags of archive members. Incremental: feed the previous result.
#include <cstdint>
#include <span>

namespace qarv {

// On the carry-less multiply instructions where the processor has them.
[[nodiscard]] std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0) noexcept;
// The same by tables alone, on every processor: what the fast path is held to.
[[nodiscard]] std::uint32_t Crc32Portable(std::span<const std::uint8_t> data, std::uint32_t crc = 0) noexcept;

}  // namespace qarv
