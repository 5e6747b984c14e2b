/*
 * Yields an empty span whatever two numbers are asked for.
 */
#include "platform/own_resource.hpp"

namespace qarv::platform {

std::span<const std::uint8_t> OwnResourceData(std::uint16_t, std::uint16_t) { return {}; }

}  // namespace qarv::platform
