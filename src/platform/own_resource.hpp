#pragma once
// Data a tool wrote into this program's own resources after it was built:
// read from the image the system mapped, the one a signature covers.
#include <cstdint>
#include <span>

namespace qarv::platform {

// The bytes of resource `type`/`id` of the running program; empty where
// there is none (and on systems whose programs have no resources).
[[nodiscard]] std::span<const std::uint8_t> OwnResourceData(std::uint16_t type, std::uint16_t id);

}  // namespace qarv::platform
