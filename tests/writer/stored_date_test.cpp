// The date the writer stores for a member: what the packed DOS form can hold.
#include <gtest/gtest.h>

#include <limits>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "util/dates.hpp"

namespace qarv {
namespace {

TEST(StoredFileDate, DropsOddSecondsAndMilliseconds) {
    // The last instant of a leap day: seconds are cut to an even number, 59 to 58, so the date
    // cannot spill into the next day.
    const double exact = EncodeDateTime({2020, 2, 29, 23, 59, 59, 999});
    EXPECT_EQ(StoredFileDate(exact), EncodeDateTime({2020, 2, 29, 23, 59, 58, 0}));
    const double even = EncodeDateTime({1999, 12, 31, 1, 2, 4, 0});
    EXPECT_EQ(StoredFileDate(even), even);
}

TEST(StoredFileDate, DatesOutsideThePackedRangeAreClampedSoExtractionCanSetThem) {
    const double earliest = EncodeDateTime({1980, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(StoredFileDate(EncodeDateTime({1970, 1, 1, 0, 0, 0, 0})), earliest);
    EXPECT_EQ(StoredFileDate(-5.0), earliest);
    // Neither a negative date nor NaN may reach the packing step; both become the earliest date.
    EXPECT_EQ(StoredFileDate(std::numeric_limits<double>::quiet_NaN()), earliest);
    EXPECT_EQ(StoredFileDate(EncodeDateTime({2150, 6, 1, 0, 0, 0, 0})), EncodeDateTime({2099, 12, 31, 23, 59, 58, 0}));
    // A billion days is far beyond any calendar year DOS can pack, yet the clamped result must
    // still give a nonzero packed value.
    EXPECT_NE(DateTimeToDosDateTime(StoredFileDate(1e9)), 0u);
}

}  // namespace
}  // namespace qarv
