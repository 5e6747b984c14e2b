// The percentage rule and the statistics the directory fills.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "archive/format/cmp_TFileHeaders.hpp"
#include "archive_fixture.hpp"

namespace qarv::test {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The result is a rounded 100 * a / b held to a byte: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and
// gives 38. A value of 300 is clamped to 255, but kMax/2 leaves the 32-bit range and gives 0.
// kMax/kMax still gives 100, so the range applies to the result, not to a 32-bit product.
TEST(Percent, RoundsHalvesToEvenAndTurnsFaultsIntoZero) {
    const struct {
        std::int32_t a, b;
        int expected;
    } cases[] = {
        {1, 8, 12},       {3, 8, 38},       {5, 8, 62},    {7, 8, 88},  // exact halves go to the even neighbour
        {1, 3, 33},       {2, 3, 67},       {8, 8, 100},   {0, 8, 0},
        {0, 0, 0},        {5, 0, 0},        {-5, 0, 0},                 // a zero base faults
        {2, 1, 200},      {255, 100, 255},  {300, 100, 255},            // beyond a byte: clamped
        {-1, 100, 0},     {kMin, 1, 0},     {kMax, 1, 0},   {kMax, 2, 0},  // outside 32 bits: faults
        {kMax, kMax, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(Percent(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

// The rule as it is stated, in extended precision, against which the
// integer shortcut is held.
int StatedPercent(std::int32_t a, std::int32_t b) {
    if (b == 0) return 0;
    const long double scaled = static_cast<long double>(a) / static_cast<long double>(b) * 100.0L;
    long double rounded = std::floor(scaled);
    const long double fraction = scaled - rounded;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(rounded, 2.0L) != 0.0L)) rounded += 1.0L;
    if (rounded < kMin || rounded > kMax || rounded < 0.0L) return 0;
    return rounded > 255.0L ? 255 : static_cast<int>(rounded);
}

TEST(Percent, AgreesWithTheStatedRuleAcrossSizes) {
    // Every numerator against small bases (all halves and near-halves), then
    // random pairs over the whole range, biased to ratios below 256%.
    for (std::int32_t b = 1; b <= 400; ++b)
        for (std::int32_t a = 0; a <= 3 * b; ++a) ASSERT_EQ(Percent(a, b), StatedPercent(a, b)) << a << " / " << b;
    std::mt19937_64 random(20270102);
    for (int i = 0; i < 2000000; ++i) {
        const auto b = static_cast<std::int32_t>(random() % kMax) + 1;
        const std::int64_t reach = std::min<std::int64_t>(kMax, std::int64_t{b} * 3);
        const auto a = static_cast<std::int32_t>(random() % (reach + 1));
        ASSERT_EQ(Percent(a, b), StatedPercent(a, b)) << a << " / " << b;
        // An exact half over a large base, where the division is inexact:
        // (2k+1)m of 200m is k + 1/2.
        const auto m = static_cast<std::int32_t>(random() % (kMax / 200 / 511)) + 1;
        const auto k = static_cast<std::int32_t>(random() % 255);
        ASSERT_EQ(Percent((2 * k + 1) * m, 200 * m), StatedPercent((2 * k + 1) * m, 200 * m)) << k << ", " << m;
    }
}

// Builds a directory entry without an archive; ownership passes to the caller, which hands it on
// to Add.
std::unique_ptr<TFileHeader> Entry(std::string_view name, std::int32_t original, std::int32_t compressed) {
    auto entry = std::make_unique<TFileHeader>();
    entry->FHeaderRec.SetFileName(name);
    entry->FHeaderRec.SetOriginalSize(original);
    entry->FHeaderRec.SetCompressedSize(compressed);
    entry->FHeaderRec.SetFileVersion("1.2");
    return entry;
}

TEST(FileStats, PerFileSetupLeavesTheTotalsAlone) {
    TFileHeaders headers;
    headers.Add(Entry("one.bin", 1, 2));
    headers.Add(Entry("empty.bin", 0, 5));
    TlzhFileStats stats;
    // Start values other than zero, so that a reset field can be told from an untouched one.
    stats.TotalBytesDone = 77;
    stats.FileBytesDone = 9;
    stats.FilePercent = 50;
    stats.FileDone = true;
    headers.GetFileHeaders(0).FillFileStats(stats);
    EXPECT_EQ(stats.FileName, "one.bin");
    EXPECT_EQ(stats.OriginalSize, 1);
    EXPECT_EQ(stats.CompressedSize, 2);
    // Compressed over original: 2 / 1 is 200 percent, so a file that grew goes above 100.
    EXPECT_EQ(stats.FileRatio, 200);
    EXPECT_EQ(stats.FileBytesDone, 0);
    EXPECT_EQ(stats.FilePercent, 0);
    EXPECT_FALSE(stats.FileDone);
    EXPECT_EQ(stats.Header, headers.GetFileHeaders(0).FHeaderRec);
    EXPECT_EQ(stats.TotalBytesDone, 77);
    // The same stats object is reused, so the 0 below has to overwrite the 200 left by the first
    // entry.
    headers.GetFileHeaders(1).FillFileStats(stats);
    EXPECT_EQ(stats.FileRatio, 0);  // OriginalSize 0
}

TEST(FileStats, TotalsCoverEveryEntry) {
    TFileHeaders headers;
    headers.Add(Entry("a", 100, 40));
    headers.Add(Entry("b", 300, 60));
    TlzhFileStats stats;
    stats.TotalBytesDone = 5;
    stats.TotalPercent = 9;
    stats.FileDone = true;
    headers.InitTotals(stats);
    EXPECT_EQ(stats.TotalOriginal, 400);
    EXPECT_EQ(stats.TotalCompressed, 100);
    // 100 of 400 bytes, taken from the sums and not averaged from the ratios of 40 and 20.
    EXPECT_EQ(stats.TotalRatio, 25);
    EXPECT_EQ(stats.TotalBytesDone, 0);
    EXPECT_EQ(stats.TotalPercent, 0);
    EXPECT_FALSE(stats.FileDone);

    // SumTotals touches the two sums only.
    stats.TotalBytesDone = 5;
    // A marker: recomputing from the new sums, 200 of 500, would give 40 instead.
    stats.TotalRatio = 1;
    headers.Add(Entry("c", 100, 100));
    headers.SumTotals(stats);
    EXPECT_EQ(stats.TotalOriginal, 500);
    EXPECT_EQ(stats.TotalCompressed, 200);
    EXPECT_EQ(stats.TotalBytesDone, 5);
    EXPECT_EQ(stats.TotalRatio, 1);

    // With no entries the base is zero, and the ratio comes out as 0 rather than failing.
    headers.Clear();
    headers.InitTotals(stats);
    EXPECT_EQ(stats.TotalOriginal, 0);
    EXPECT_EQ(stats.TotalRatio, 0);
}

// Original adds up to twice kMax and compressed to just one more than kMax; both stop at kMax
// instead of wrapping to a negative sum. The ratio comes from the capped sums, hence 100, where
// the true sums would give about 50.
TEST(FileStats, TotalsBeyondTwoGigabytesSaturate) {
    TFileHeaders headers;
    headers.Add(Entry("a", kMax, kMax));
    headers.Add(Entry("b", kMax, 1));
    TlzhFileStats stats;
    headers.InitTotals(stats);
    EXPECT_EQ(stats.TotalOriginal, kMax);
    EXPECT_EQ(stats.TotalCompressed, kMax);
    EXPECT_EQ(stats.TotalRatio, 100);
}

}  // namespace
}  // namespace qarv::test
