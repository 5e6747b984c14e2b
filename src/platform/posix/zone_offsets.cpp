#include "platform/posix/zone_offsets.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qarv::platform {
namespace {

constexpr int kFirstYear = 1979;  // a year each side of the DOS years, for zones far from UTC
constexpr int kLastYear = 2108;
constexpr std::time_t kDay = 86400;
// Zones change their offset at most a few times a year, never twice within
// hours: samples this far apart find every change, which is then sought to
// the second.
constexpr std::time_t kSampleStep = 3 * 3600;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar
// (H. Hinnant's days_from_civil), so that no conversion of the C library, and
// its lock, is needed for UTC.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::time_t YearStart(int year) noexcept { return static_cast<std::time_t>(DaysFromCivil(year, 1, 1)) * kDay; }

std::optional<long> OffsetByLibrary(std::time_t t) noexcept {
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    return local.tm_gmtoff;
}

// The offsets of one year and a day either side: the one in force at the
// start, and each change (the first second of the new offset).
struct YearOffsets {
    std::time_t From = 0;
    long First = 0;
    std::vector<std::pair<std::time_t, long>> Changes;

    [[nodiscard]] long At(std::time_t t) const noexcept {
        const auto after = std::upper_bound(Changes.begin(), Changes.end(), t,
                                            [](std::time_t x, const auto& change) { return x < change.first; });
        return after == Changes.begin() ? First : std::prev(after)->second;
    }
};

std::unique_ptr<YearOffsets> LearnYear(int year) {
    auto offsets = std::make_unique<YearOffsets>();
    const std::time_t from = YearStart(year) - kDay;
    const std::time_t to = YearStart(year + 1) + kDay;
    std::optional<long> before = OffsetByLibrary(from);
    if (!before) return nullptr;
    offsets->From = from;
    offsets->First = *before;
    for (std::time_t t = from; t < to;) {
        const std::time_t next = std::min(t + kSampleStep, to);
        const std::optional<long> now = OffsetByLibrary(next);
        if (!now) return nullptr;
        if (*now != *before) {
            std::time_t low = t;  // still the old offset
            std::time_t high = next;  // already the new one
            while (high - low > 1) {
                const std::time_t mid = low + (high - low) / 2;
                const std::optional<long> at = OffsetByLibrary(mid);
                if (!at) return nullptr;
                (*at == *before ? low : high) = mid;
            }
            offsets->Changes.emplace_back(high, *now);
            before = now;
        }
        t = next;
    }
    return offsets;
}

// Learnt by whichever thread needs a year first, while the others that need
// one wait (learning takes thousands of the library's locked calls, which
// threads learning side by side would only fight over). Kept to the end of
// the process, reachable from here.
std::array<std::atomic<const YearOffsets*>, kLastYear - kFirstYear + 1> learnt{};
std::mutex learning;

const YearOffsets* OffsetsOf(int year) noexcept {
    if (year < kFirstYear || year > kLastYear) return nullptr;
    std::atomic<const YearOffsets*>& slot = learnt[static_cast<std::size_t>(year - kFirstYear)];
    if (const YearOffsets* known = slot.load(std::memory_order_acquire)) return known;
    try {
        const std::lock_guard lock(learning);
        if (const YearOffsets* known = slot.load(std::memory_order_acquire)) return known;
        std::unique_ptr<YearOffsets> fresh = LearnYear(year);
        if (!fresh) return nullptr;
        slot.store(fresh.get(), std::memory_order_release);
        return fresh.release();
    } catch (...) {
        return nullptr;  // no memory, or no lock: the library's conversion serves
    }
}

// The year of a UTC moment, close enough to pick the table that spans it.
int YearOf(std::time_t t) noexcept {
    int year = static_cast<int>(1970 + t / (kDay * 365 + kDay / 4));
    while (YearStart(year) > t) --year;
    while (YearStart(year + 1) <= t) ++year;
    return year;
}

std::optional<long> OffsetAt(std::time_t t) noexcept {
    const YearOffsets* offsets = OffsetsOf(YearOf(t));
    if (offsets == nullptr) return std::nullopt;
    return offsets->At(t);
}

}  // namespace

std::optional<std::time_t> UnambiguousLocalTime(const std::tm& fields) noexcept {
    if (fields.tm_mon < 0 || fields.tm_mon > 11) return std::nullopt;
    const int year = fields.tm_year + 1900;
    const std::time_t asUtc = static_cast<std::time_t>(DaysFromCivil(year, static_cast<unsigned>(fields.tm_mon + 1),
                                                                     static_cast<unsigned>(fields.tm_mday))) *
                                  kDay +
                              fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
    // Every offset in force around that day is a candidate; a moment t
    // names the fields when the offset at t is the one that leads there.
    std::optional<std::time_t> found;
    std::array<long, 32> tried{};  // more offsets in three years than that: left to the library
    std::size_t triedCount = 0;
    for (int y = year - 1; y <= year + 1; ++y) {
        const YearOffsets* offsets = OffsetsOf(y);
        if (offsets == nullptr) return std::nullopt;
        const auto candidate = [&](long offset) -> bool {
            const auto end = tried.begin() + static_cast<std::ptrdiff_t>(triedCount);
            if (std::find(tried.begin(), end, offset) != end) return true;
            if (triedCount == tried.size()) return false;
            tried[triedCount++] = offset;
            const std::time_t t = asUtc - offset;
            const std::optional<long> at = OffsetAt(t);
            if (!at) return false;
            if (*at != offset) return true;
            if (found && *found != t) return false;  // a repeated time
            found = t;
            return true;
        };
        if (!candidate(offsets->First)) return std::nullopt;
        for (const auto& change : offsets->Changes)
            if (!candidate(change.second)) return std::nullopt;
    }
    return found;  // none: a skipped time
}

}  // namespace qarv::platform
