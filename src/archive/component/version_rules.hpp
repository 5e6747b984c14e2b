#pragma once
// The version-based overwrite rules compare the version stored in the
// archive with the version resource of the file already at the target.
#include <cstdint>
#include <string>
#include <string_view>

namespace qarv {

// 0 when the dotted versions are equal, 1 when the first is newer, 2 when the
// second is. Components are compared as byte strings, not as numbers.
[[nodiscard]] std::uint8_t CompareVersionStrings(std::string_view first, std::string_view second);

// The fixed file version of the file at `path` ("a.b.c.d"), empty when it has
// none. Points the process's shared version resource at the file.
[[nodiscard]] std::string ExistingFileVersion(const std::string& path);

}  // namespace qarv
