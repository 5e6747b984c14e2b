#pragma once
// The texts a version resource's fixed information is shown as.
#include <cstdint>
#include <string_view>

namespace qarv {

// The target operating system; "Unknown" for a value not in the table.
[[nodiscard]] std::string_view FileOSText(std::uint32_t fileOS) noexcept;
// The file type; "Unknown" for 0, 6 and values not in the table.
[[nodiscard]] std::string_view FileTypeText(std::uint32_t fileType) noexcept;
// The subtype of drivers (type 3) and fonts (type 4); empty for every other type.
[[nodiscard]] std::string_view FileSubTypeText(std::uint32_t fileType, std::uint32_t fileSubType) noexcept;

}  // namespace qarv
