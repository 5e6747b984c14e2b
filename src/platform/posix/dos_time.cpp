#include "platform/posix/dos_time.hpp"

#include <time.h>

#include "util/dates.hpp"

namespace qarv::platform {

namespace {

bool SameLocalFields(std::time_t time, const std::tm& wanted) noexcept {
    std::tm local{};
    return localtime_r(&time, &local) != nullptr && local.tm_year == wanted.tm_year && local.tm_mon == wanted.tm_mon &&
           local.tm_mday == wanted.tm_mday && local.tm_hour == wanted.tm_hour && local.tm_min == wanted.tm_min &&
           local.tm_sec == wanted.tm_sec;
}

// The moment whose local time has these fields, from the zone's offsets
// alone. mktime asks the C library to look at the zone's file again on
// every call (a stat of /etc/localtime per file extracted); localtime_r
// reads it once. None for a time that a change of offset skips or repeats,
// which mktime settles by its own rule.
std::optional<std::time_t> UnambiguousLocalTime(std::tm fields) noexcept {
    const std::time_t asUtc = timegm(&fields);
    if (asUtc == static_cast<std::time_t>(-1)) return std::nullopt;
    std::time_t guess = asUtc;
    for (int step = 0; step < 3; ++step) {
        std::tm local{};
        if (localtime_r(&guess, &local) == nullptr) return std::nullopt;
        const std::time_t next = asUtc - local.tm_gmtoff;
        if (next == guess) break;
        guess = next;
    }
    // Offsets change by at most a day; one that moves by less than three
    // hours is what real zones do, and the hours either side tell a repeat.
    constexpr std::time_t kHour = 3600;
    if (!SameLocalFields(guess, fields)) return std::nullopt;
    for (std::time_t shift = kHour / 2; shift <= 3 * kHour; shift += kHour / 2)
        if (SameLocalFields(guess - shift, fields) || SameLocalFields(guess + shift, fields)) return std::nullopt;
    return guess;
}

}  // namespace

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
    if (local.Year < 1980 || local.Year > 2107) return std::nullopt;
    local.Month = parts.tm_mon + 1;
    local.Day = parts.tm_mday;
    local.Hour = parts.tm_hour;
    local.Minute = parts.tm_min;
    local.Second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second stays in its minute
    return PackDosDateTime(local);
}

}  // namespace qarv::platform
