// The percentage rule and the statistics the directory fills.
#include <limits>
#include <memory>

#include "archive/format/cmp_TFileHeaders.hpp"
#include "archive_fixture.hpp"

namespace qarv::test {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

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
    stats.TotalBytesDone = 77;
    stats.FileBytesDone = 9;
    stats.FilePercent = 50;
    stats.FileDone = true;
    headers.GetFileHeaders(0).FillFileStats(stats);
    EXPECT_EQ(stats.FileName, "one.bin");
    EXPECT_EQ(stats.OriginalSize, 1);
    EXPECT_EQ(stats.CompressedSize, 2);
    EXPECT_EQ(stats.FileRatio, 200);
    EXPECT_EQ(stats.FileBytesDone, 0);
    EXPECT_EQ(stats.FilePercent, 0);
    EXPECT_FALSE(stats.FileDone);
    EXPECT_EQ(stats.Header, headers.GetFileHeaders(0).FHeaderRec);
    EXPECT_EQ(stats.TotalBytesDone, 77);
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
    EXPECT_EQ(stats.TotalRatio, 25);
    EXPECT_EQ(stats.TotalBytesDone, 0);
    EXPECT_EQ(stats.TotalPercent, 0);
    EXPECT_FALSE(stats.FileDone);

    // SumTotals touches the two sums only.
    stats.TotalBytesDone = 5;
    stats.TotalRatio = 1;
    headers.Add(Entry("c", 100, 100));
    headers.SumTotals(stats);
    EXPECT_EQ(stats.TotalOriginal, 500);
    EXPECT_EQ(stats.TotalCompressed, 200);
    EXPECT_EQ(stats.TotalBytesDone, 5);
    EXPECT_EQ(stats.TotalRatio, 1);

    headers.Clear();
    headers.InitTotals(stats);
    EXPECT_EQ(stats.TotalOriginal, 0);
    EXPECT_EQ(stats.TotalRatio, 0);
}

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
