#pragma once
// The record of the medium this loader was made with, as the writer left it
// in the loader's own image (archive/loader_manifest.hpp): on Windows a
// resource, elsewhere the room the loader reserves in a section of its own.
// Empty or an unfilled room for a classic loader.
#include <cstdint>
#include <span>

namespace qarv {

[[nodiscard]] std::span<const std::uint8_t> OwnMediumRecord();

}  // namespace qarv
