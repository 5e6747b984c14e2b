#include "platform/posix/dos_time.hpp"

#include <time.h>

namespace qarv::platform {
namespace {

constexpr bool IsLeap(int y) noexcept { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int DaysInMonth(int y, int m) noexcept {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<std::time_t> DosDateTimeToTime(std::uint32_t packed) noexcept {
    const std::uint32_t date = packed >> 16, time = packed & 0xFFFF;
    const int year = static_cast<int>(date >> 9) + 1980;
    const int month = static_cast<int>((date >> 5) & 15);
    const int day = static_cast<int>(date & 31);
    const int hour = static_cast<int>(time >> 11);
    const int minute = static_cast<int>((time >> 5) & 63);
    const int second = static_cast<int>((time & 31) * 2);
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;  // let the zone rules say whether daylight saving applies
    const std::time_t result = mktime(&parts);
    if (result == static_cast<std::time_t>(-1)) return std::nullopt;  // no 1980+ moment maps to -1
    return result;
}

std::optional<std::uint32_t> TimeToDosDateTime(std::time_t time) noexcept {
    std::tm parts{};
    if (localtime_r(&time, &parts) == nullptr) return std::nullopt;
    const int year = parts.tm_year + 1900;
    if (year < 1980 || year > 2107) return std::nullopt;
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
    const int second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second stays in its minute
    const auto clock = static_cast<std::uint32_t>((parts.tm_hour << 11) | (parts.tm_min << 5) | (second >> 1));
    return date << 16 | clock;
}

}  // namespace qarv::platform
