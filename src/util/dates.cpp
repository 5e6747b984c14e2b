/*
 * Turns file dates into calendar parts and back, and packs those parts into DOS date words. Both
 * directions pass through a day number counted from 1 March of year 0, shifted by kEpochShift to
 * the file-date zero. Encoding checks its parts first and throws. Decoding gives all-zero parts
 * for a value it refuses, and the DOS conversion turns those into 0.
 */
#include "util/dates.hpp"

#include <cmath>

#include "util/Exception.hpp"

namespace qarv {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// Days from 0000-03-01 (proleptic Gregorian) to 1899-12-30, the zero of file dates.
constexpr std::int64_t kEpochShift = 693'899;

// Days since 0000-03-01 for a civil date (Howard Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept {
    // Years start in March here, so January and February belong to the year before and a leap day
    // falls last. 1899-12-30 gives era 4, yoe 299, doy 304 and doe 109511, hence 4 * 146097 +
    // 109511 = 693899, which is kEpochShift.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe);
}

constexpr void CivilFromDays(std::int64_t z, int& y, int& m, int& d) noexcept {
    // Subtracting 146096 first makes the division round down for negative z, so doe stays in
    // 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. For the last day of an era, 146096 - 100 + 4
    // - 1 = 145999 gives year 399, where a plain division would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr bool IsLeap(int y) noexcept { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; IsRealDateTime tests the month before it
// calls this.
constexpr int DaysInMonth(int y, int m) noexcept {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

DateParts DecodeDateTime(double fileDate) noexcept {
    DateParts p;
    if (!std::isfinite(fileDate) || std::fabs(fileDate) > 3e6) return p;  // far outside any calendar we use
    // Negative dates count whole days backwards; the time of day is always
    // the absolute fraction.
    double whole = std::trunc(fileDate);
    std::int64_t days = static_cast<std::int64_t>(whole);
    // Since the fraction is taken as absolute, -1.25 is 06:00 on 1899-12-29, and -0.25 reads the
    // same as 0.25.
    std::int64_t ms = std::llround(std::fabs(fileDate - whole) * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {  // rounding reached midnight: that is the next day
        ms -= kMsPerDay;
        days += fileDate < 0 ? -1 : 1;
    }
    CivilFromDays(days + kEpochShift, p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(ms / 3'600'000);
    p.Minute = static_cast<int>(ms / 60'000 % 60);
    p.Second = static_cast<int>(ms / 1000 % 60);
    p.Millisecond = static_cast<int>(ms % 1000);
    return p;
}

bool IsRealDateTime(const DateParts& p) noexcept {
    return p.Year >= 1 && p.Year <= 9999 && p.Month >= 1 && p.Month <= 12 && p.Day >= 1 &&
           p.Day <= DaysInMonth(p.Year, p.Month) && p.Hour >= 0 && p.Hour <= 23 && p.Minute >= 0 && p.Minute <= 59 &&
           p.Second >= 0 && p.Second <= 59 && p.Millisecond >= 0 && p.Millisecond <= 999;
}

double EncodeDateTime(const DateParts& p) {
    // Must come before the casts to unsigned below, which need a positive month and day.
    if (!IsRealDateTime(p)) throw EConvertError(kInvalidDateEncode);
    const std::int64_t days = DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day)) - kEpochShift;
    const double time = static_cast<double>(((p.Hour * 60 + p.Minute) * 60 + p.Second) * 1000 + p.Millisecond) /
                        static_cast<double>(kMsPerDay);
    // Before the zero day the fraction still counts forward within the day.
    return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

std::uint32_t PackDosDateTime(const DateParts& p) noexcept {
    // Seven bits of year, four of month, five of day: 2024-03-15 gives 44 << 9 | 3 << 5 | 15 =
    // 0x586F.
    const auto date = static_cast<std::uint32_t>(((p.Year - 1980) << 9) | (p.Month << 5) | p.Day);
    const auto time = static_cast<std::uint32_t>((p.Hour << 11) | (p.Minute << 5) | (p.Second >> 1));
    return (date << 16) | time;
}

DateParts UnpackDosDateTime(std::uint32_t packed) noexcept {
    DateParts p;
    const std::uint32_t date = packed >> 16, time = packed & 0xFFFF;
    p.Year = static_cast<int>(date >> 9) + 1980;
    // The masks let through month 0 or 15 and second 62, so EncodeDateTime has to judge the
    // result.
    p.Month = static_cast<int>((date >> 5) & 15);
    p.Day = static_cast<int>(date & 31);
    p.Hour = static_cast<int>(time >> 11);
    p.Minute = static_cast<int>((time >> 5) & 63);
    p.Second = static_cast<int>((time & 31) * 2);
    return p;
}

std::uint32_t DateTimeToDosDateTime(double fileDate) noexcept {
    const DateParts p = DecodeDateTime(fileDate);
    if (p.Year < 1980 || p.Year > 2099) return 0;
    return PackDosDateTime(p);
}

// A packed 0 has month and day 0 and therefore throws; the 0 that DateTimeToDosDateTime gives for
// a refused date does not convert back.
double DosDateTimeToDateTime(std::uint32_t packed) { return EncodeDateTime(UnpackDosDateTime(packed)); }

}  // namespace qarv
