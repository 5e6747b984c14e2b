#pragma once
// Packed DOS date and time <-> time_t, through the local time zone: the
// packing is util/dates.hpp's; this converts between local and system time,
// accepting what DosDateTimeToFileTime / FileTimeToDosDateTime accept on
// Windows: invalid fields are refused rather than normalised.
#include <cstdint>
#include <ctime>
#include <optional>

namespace qarv::platform {

[[nodiscard]] std::optional<std::time_t> DosDateTimeToTime(std::uint32_t packed) noexcept;
// Seconds are rounded down to an even number; none outside 1980 to 2107.
[[nodiscard]] std::optional<std::uint32_t> TimeToDosDateTime(std::time_t time) noexcept;

}  // namespace qarv::platform
