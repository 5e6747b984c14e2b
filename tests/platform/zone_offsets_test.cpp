// Local dates turned into moments without mktime: for zones with daylight
// saving, half-hour offsets and a skipped day, every moment from 1980 on
// comes back from its local fields, and a time that a change skips or
// repeats is left to mktime. Each zone is tried in a fresh process, since a
// process learns its zone's offsets once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/posix/zone_offsets.hpp"

namespace qarv::platform {
namespace {

std::tm Fields(int year, int month, int day, int hour, int minute) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return fields;
}

// 0 when every moment checked comes back; else what went wrong, on stderr.
int CheckZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
    int ambiguous = 0;
    for (std::time_t t = 315'532'800; t < 4'100'000'000; t += 7 * 3600 + 13 * 60 + 17) {  // 1980 to 2099
        std::tm local{};
        if (localtime_r(&t, &local) == nullptr) return 2;
        const std::optional<std::time_t> back = UnambiguousLocalTime(local);
        if (!back) {
            ++ambiguous;
            continue;
        }
        if (*back != t) {
            std::fprintf(stderr, "%s: %lld came back as %lld\n", zone, static_cast<long long>(t), static_cast<long long>(*back));
            return 1;
        }
    }
    // Only times within an hour of a change can be repeated: a few per year.
    if (ambiguous > 400) {
        std::fprintf(stderr, "%s: %d moments left to mktime\n", zone, ambiguous);
        return 1;
    }
    return 0;
}

void ExpectZone(const char* zone) {
    if (!std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / zone)) GTEST_SKIP() << "no " << zone;
    EXPECT_EXIT(std::exit(CheckZone(zone)), ::testing::ExitedWithCode(0), "") << zone;
}

TEST(ZoneOffsets, EveryMomentComesBackFromItsLocalFields) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata",
                             "America/St_Johns", "Pacific/Apia"})
        ExpectZone(zone);
}

int CheckBerlinChanges() {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // 2021-03-28 02:30 does not happen; 2021-10-31 02:30 happens twice.
    if (UnambiguousLocalTime(Fields(2021, 3, 28, 2, 30))) return 1;
    if (UnambiguousLocalTime(Fields(2021, 10, 31, 2, 30))) return 2;
    // An hour either side of them is plain.
    const std::optional<std::time_t> before = UnambiguousLocalTime(Fields(2021, 3, 28, 1, 30));
    const std::optional<std::time_t> after = UnambiguousLocalTime(Fields(2021, 10, 31, 3, 30));
    if (!before || *before != 1'616'891'400) return 3;  // 00:30 UTC
    if (!after || *after != 1'635'647'400) return 4;    // 02:30 UTC
    return 0;
}

TEST(ZoneOffsets, SkippedAndRepeatedTimesAreLeftToTheLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no zone data";
    EXPECT_EXIT(std::exit(CheckBerlinChanges()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qarv::platform
