/*
 * Checks the conversions between calendar fields, a day count held in a double, and the packed
 * 32-bit DOS date and time. Day zero is 30 December 1899 and the fraction is the time of day.
 * Expected packed values come from a separate helper, so the encoder is not measured against
 * itself. The two directions treat bad input differently: packing gives zero, unpacking throws.
 */
#include <gtest/gtest.h>

#include "util/Exception.hpp"
#include "util/dates.hpp"

namespace qarv {
namespace {

// The date fills the high 16 bits and the time the low 16, with seconds halved to fit five bits.
// 2024-02-29 23:59:58 gives 0x585D and 0xBF7D. Fields are not range-checked, which lets the tests
// below build month 13 or hour 24.
constexpr std::uint32_t Pack(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<std::uint32_t>((((y - 1980) << 9) | (mo << 5) | d) << 16) |
           static_cast<std::uint32_t>((h << 11) | (mi << 5) | (s / 2));
}

TEST(FileDates, CalendarAnchors) {
    EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30}), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1}), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime({2000, 1, 1, 12}), 36526.5);
    // The whole part -1 picks 29 December and the size of the fraction, 0.25, adds six hours.
    // Before day zero a later time on the same day is therefore a smaller number.
    EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 29, 6}), -1.25);  // time counts forward before day zero
    const DateParts p = DecodeDateTime(-1.25);
    EXPECT_EQ(p.Year * 10000 + p.Month * 100 + p.Day, 18991229);
    EXPECT_EQ(p.Hour, 6);
}

TEST(FileDates, PackedRoundTripAtTwoSecondResolution) {
    const double even = EncodeDateTime({2024, 2, 29, 23, 59, 58});
    EXPECT_EQ(DateTimeToDosDateTime(even), Pack(2024, 2, 29, 23, 59, 58));
    EXPECT_DOUBLE_EQ(DosDateTimeToDateTime(DateTimeToDosDateTime(even)), even);

    // Odd seconds and milliseconds are dropped, never rounded up.
    const double odd = EncodeDateTime({2024, 2, 29, 23, 59, 59, 999});
    EXPECT_EQ(DateTimeToDosDateTime(odd), Pack(2024, 2, 29, 23, 59, 58));
    EXPECT_LT(DosDateTimeToDateTime(DateTimeToDosDateTime(odd)), odd);
}

TEST(FileDates, YearsOutsideTheDosRangeGiveZero) {
    EXPECT_EQ(DateTimeToDosDateTime(EncodeDateTime({1979, 12, 31, 23, 59, 58})), 0u);
    EXPECT_NE(DateTimeToDosDateTime(EncodeDateTime({1980, 1, 1})), 0u);
    EXPECT_NE(DateTimeToDosDateTime(EncodeDateTime({2099, 12, 31, 23, 59, 58})), 0u);
    EXPECT_EQ(DateTimeToDosDateTime(EncodeDateTime({2100, 1, 1})), 0u);
    EXPECT_EQ(DateTimeToDosDateTime(-1.0), 0u);
    EXPECT_EQ(DateTimeToDosDateTime(1e300), 0u);
    EXPECT_EQ(DateTimeToDosDateTime(std::numeric_limits<double>::quiet_NaN()), 0u);
}

TEST(FileDates, InvalidPackedFieldsRaiseTheDateError) {
    const std::uint32_t invalid[] = {
        0,                                  // month 0, day 0
        Pack(2023, 2, 29, 0, 0, 0),         // no leap day in 2023
        Pack(2023, 13, 1, 0, 0, 0),
        Pack(2023, 1, 1, 24, 0, 0),
        Pack(2023, 1, 1, 0, 60, 0),
        Pack(2023, 1, 1, 0, 0, 0) | 30,     // 60 seconds
    };
    for (std::uint32_t packed : invalid) {
        try {
            (void)DosDateTimeToDateTime(packed);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // values are still tried.
            ADD_FAILURE() << std::hex << packed;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
}

TEST(FileDates, RoundingToMidnightCarriesIntoTheNextDay) {
    // 1e-10 of a day is about 9 microseconds, less than half a millisecond, so the time rounds up
    // to 24:00. The day must move along with it, or the result would be midnight at the start of
    // 31 March.
    const double almostMidnight = EncodeDateTime({2001, 3, 31}) + 1.0 - 1e-10;
    const DateParts p = DecodeDateTime(almostMidnight);
    EXPECT_EQ(p.Month * 100 + p.Day, 401);
    EXPECT_EQ(p.Hour + p.Minute + p.Second + p.Millisecond, 0);
}

}  // namespace
}  // namespace qarv
