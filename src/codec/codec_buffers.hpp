#pragma once
// In-memory conveniences over the streaming encoder and decoder.
#include <cstdint>
#include <span>
#include <vector>

namespace qarv {

[[nodiscard]] std::vector<std::uint8_t> EncodeBuffer(std::span<const std::uint8_t> input);
[[nodiscard]] std::vector<std::uint8_t> DecodeBuffer(std::span<const std::uint8_t> input);

}  // namespace qarv
