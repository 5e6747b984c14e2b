#pragma once
// The smallest program image the embedded-archive locator accepts: a
// 64-byte little-endian ELF64 header with no program or section headers,
// so the image ends at byte 64. A single-file setup is this plus an archive.
#include "support/files.hpp"

namespace qarv::test {

inline constexpr std::size_t kMinimalElfSize = 64;

[[nodiscard]] Bytes MinimalElf();

}  // namespace qarv::test
