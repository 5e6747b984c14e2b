// A file's modification date as the platform reads it: the local time of
// the last write, to the millisecond the file system kept.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "platform/files.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"
#include "util/dates.hpp"

namespace qarv {
namespace {

class FileMtime : public test::ScratchTest {};

TEST_F(FileMtime, IsTheLocalTimeOfTheLastWrite) {
    const std::string path = PathOf("f.txt");
    test::WriteAll(path, "x");
    for (std::time_t seconds : {std::time_t{1'000'000'000}, std::time_t{1'600'000'001}, std::time_t{1'700'000'000}}) {
        SCOPED_TRACE(seconds);
        const auto when = std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds{250};
        std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
        const std::tm local = *std::localtime(&seconds);
        const std::optional<double> date = platform::FileModificationDate(path);
        ASSERT_TRUE(date);
        const DateParts parts = DecodeDateTime(*date);
        EXPECT_EQ(parts.Year, local.tm_year + 1900);
        EXPECT_EQ(parts.Month, local.tm_mon + 1);
        EXPECT_EQ(parts.Day, local.tm_mday);
        EXPECT_EQ(parts.Hour, local.tm_hour);
        EXPECT_EQ(parts.Minute, local.tm_min);
        EXPECT_EQ(parts.Second, local.tm_sec);
        // Some file systems (and C libraries) keep whole seconds only: expect what was kept.
        const auto kept = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path));
        EXPECT_EQ(parts.Millisecond, std::chrono::duration_cast<std::chrono::milliseconds>(kept.time_since_epoch()).count() % 1000);
    }
}

TEST_F(FileMtime, MissingFileHasNoDate) {
    EXPECT_FALSE(platform::FileModificationDate(PathOf("missing")));
}

}  // namespace
}  // namespace qarv
