/*
 * Checks both steps a file's date goes through: platform::FileModificationDate reads the last
 * write time from disk as a local-time date, and StoredFileDate fits such a date to the packed DOS
 * form. The fixture tests use a real scratch file and compare decoded parts with the C library's
 * local time. The StoredFileDate tests work on plain values and touch no file.
 */
#include <gtest/gtest.h>

#include <limits>

#include <chrono>
#include <ctime>

#include "archive/QarvArchiveWriter.hpp"
#include "platform/files.hpp"
#include "util/dates.hpp"
#include "writer_test_support.hpp"

namespace qarv {
namespace {

class FileMtime : public test::ScratchDir {};

TEST_F(FileMtime, IsTheLocalTimeOfTheLastWrite) {
    const std::string path = PathOf("f.txt");
    test::WriteAll(path, test::Text("x"));
    for (std::time_t seconds : {std::time_t{1'000'000'000}, std::time_t{1'600'000'001}, std::time_t{1'700'000'000}}) {
        SCOPED_TRACE(seconds);
        const auto when = std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds{250};
        std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
        // Copied at once: localtime returns shared storage that a later call may overwrite.
        const std::tm local = *std::localtime(&seconds);
        const std::optional<double> date = platform::FileModificationDate(path);
        ASSERT_TRUE(date);
        const DateParts parts = DecodeDateTime(*date);
        EXPECT_EQ(parts.Year, local.tm_year + 1900);
        EXPECT_EQ(parts.Month, local.tm_mon + 1);
        EXPECT_EQ(parts.Day, local.tm_mday);
        EXPECT_EQ(parts.Hour, local.tm_hour);
        EXPECT_EQ(parts.Minute, local.tm_min);
        // 1'600'000'001 falls on second 41, so a date already cut to DOS's two-second steps would
        // fail here.
        EXPECT_EQ(parts.Second, local.tm_sec);
        // Some file systems (and C libraries) keep whole seconds only: expect what was kept.
        const auto kept = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path));
        // 250 where the fraction was kept, 0 where it was not.
        EXPECT_EQ(parts.Millisecond, std::chrono::duration_cast<std::chrono::milliseconds>(kept.time_since_epoch()).count() % 1000);
    }
}

TEST_F(FileMtime, MissingFileHasNoDate) {
    EXPECT_FALSE(platform::FileModificationDate(PathOf("missing")));
}

TEST(StoredFileDate, DropsOddSecondsAndMilliseconds) {
    const double exact = EncodeDateTime({2020, 2, 29, 23, 59, 59, 999});
    // 59.999 goes down to 58; rounding up would land on 1 March.
    EXPECT_EQ(StoredFileDate(exact), EncodeDateTime({2020, 2, 29, 23, 59, 58, 0}));
    const double even = EncodeDateTime({1999, 12, 31, 1, 2, 4, 0});
    EXPECT_EQ(StoredFileDate(even), even);
}

TEST(StoredFileDate, DatesOutsideThePackedRangeAreClampedSoExtractionCanSetThem) {
    const double earliest = EncodeDateTime({1980, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(StoredFileDate(EncodeDateTime({1970, 1, 1, 0, 0, 0, 0})), earliest);
    EXPECT_EQ(StoredFileDate(-5.0), earliest);
    // NaN compares false with both limits, so ordinary range checks alone would not catch it.
    EXPECT_EQ(StoredFileDate(std::numeric_limits<double>::quiet_NaN()), earliest);
    EXPECT_EQ(StoredFileDate(EncodeDateTime({2150, 6, 1, 0, 0, 0, 0})), EncodeDateTime({2099, 12, 31, 23, 59, 58, 0}));
    EXPECT_NE(DateTimeToDosDateTime(StoredFileDate(1e9)), 0u);
}

}  // namespace
}  // namespace qarv
