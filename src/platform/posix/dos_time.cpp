#include "platform/posix/dos_time.hpp"

#include <time.h>

#include "platform/posix/zone_offsets.hpp"
#include "util/dates.hpp"

namespace qarv::platform {

std::optional<std::time_t> DosDateTimeToTime(std::uint32_t packed) noexcept {
    const DateParts stored = UnpackDosDateTime(packed);
    if (!IsRealDateTime(stored)) return std::nullopt;
    std::tm parts{};
    parts.tm_year = stored.Year - 1900;
    parts.tm_mon = stored.Month - 1;
    parts.tm_mday = stored.Day;
    parts.tm_hour = stored.Hour;
    parts.tm_min = stored.Minute;
    parts.tm_sec = stored.Second;
    if (const std::optional<std::time_t> time = UnambiguousLocalTime(parts)) return time;
    parts.tm_isdst = -1;  // let the zone rules say whether daylight saving applies
    const std::time_t result = mktime(&parts);
    if (result == static_cast<std::time_t>(-1)) return std::nullopt;  // no 1980+ moment maps to -1
    return result;
}

std::optional<std::uint32_t> TimeToDosDateTime(std::time_t time) noexcept {
    std::tm parts{};
    if (localtime_r(&time, &parts) == nullptr) return std::nullopt;
    DateParts local;
    local.Year = parts.tm_year + 1900;
    // The packed form holds the year as a 7-bit count from 1980, so 1980 + 127 = 2107 is the last
    // one.
    if (local.Year < 1980 || local.Year > 2107) return std::nullopt;
    local.Month = parts.tm_mon + 1;
    local.Day = parts.tm_mday;
    local.Hour = parts.tm_hour;
    local.Minute = parts.tm_min;
    local.Second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second stays in its minute
    return PackDosDateTime(local);
}

}  // namespace qarv::platform
