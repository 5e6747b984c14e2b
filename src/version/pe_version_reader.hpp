#pragma once
// Finds the version resource of a Windows PE file, the resource that
// version.dll reads. Standard C++ only, so that it builds on every platform:
// our own version library rests on it, and the Windows tests compare it with
// version.dll.
//
// Every offset, size and count in the file is hostile (image/pe_image.hpp);
// the lookup reads the three directories on the way and the one resource
// alone (image/resource_directory.hpp). A file that fails any check has no
// version resource.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_source.hpp"

namespace qarv {

// The version block's root length is a 16-bit field, so no more than this
// is ever read of the resource.
inline constexpr std::uint32_t kMaxVersionResourceBytes = 0xFFFF;

// The data of the resource of type RT_VERSION (16) and name 1, cut to
// kMaxVersionResourceBytes. Of several languages, the one Windows loads for a
// US English user: neutral, else US English, else English, else the first.
// Empty when the source is not a PE file, has no such resource, or is
// malformed on the way to it.
[[nodiscard]] std::vector<std::uint8_t> ReadPeVersionResource(platform::ByteSource& source);
[[nodiscard]] std::vector<std::uint8_t> ReadPeVersionResource(const std::string& path);

}  // namespace qarv
