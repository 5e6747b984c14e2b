#pragma once
// File dates: a double counting days since 1899-12-30 00:00 local time, the
// time of day as the fraction; on disk carried as the packed DOS date and
// time (date in the high 16 bits, time in the low 16, two-second resolution).
#include <cstdint>

namespace qarv {

struct DateParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Splits a file date into its calendar parts; the time is rounded to the
// millisecond first.
[[nodiscard]] DateParts DecodeDateTime(double fileDate) noexcept;
// The file date of the given parts; EConvertError when they name no real moment.
[[nodiscard]] double EncodeDateTime(const DateParts& parts);

// Whether the parts name a real moment: a day of the month that exists,
// and a time of day from 00:00:00.000 to 23:59:59.999.
[[nodiscard]] bool IsRealDateTime(const DateParts& parts) noexcept;

// The packed DOS date and time of the parts, seconds rounded down to an even
// number, milliseconds dropped; the year must lie in 1980..2107, the range
// the format can hold (callers keep to their own narrower range).
[[nodiscard]] std::uint32_t PackDosDateTime(const DateParts& parts) noexcept;
// The fields of a packed DOS date and time as they are stored, whether or
// not they name a real moment.
[[nodiscard]] DateParts UnpackDosDateTime(std::uint32_t packed) noexcept;

// Seconds rounded down to an even number, milliseconds dropped; a year before
// 1980 or after 2099 (or a value that is no date at all) gives 0.
[[nodiscard]] std::uint32_t DateTimeToDosDateTime(double fileDate) noexcept;
// EConvertError ("Invalid argument to date encode") for fields that name no real moment.
[[nodiscard]] double DosDateTimeToDateTime(std::uint32_t packed);

}  // namespace qarv
