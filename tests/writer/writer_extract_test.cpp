// Archives from the writer read back through TQarvCompress, the loader's reader.
#include <gtest/gtest.h>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "platform/files.hpp"
#include "util/dates.hpp"
#include "util/paths.hpp"
#include "writer_test_support.hpp"

namespace qarv {
namespace {

using test::Bytes;

class WriterExtract : public test::ScratchTest {};

TEST_F(WriterExtract, EveryMemberComesBackFromEveryVolumeSize) {
    // An even second without milliseconds survives the packed DOS form unchanged, which lets the
    // extracted file's date be compared exactly at the end.
    const double date = EncodeDateTime({2022, 3, 4, 5, 6, 8, 0});
    std::vector<std::pair<std::string, Bytes>> members = {
        {"setup.exe", test::TextLike(30000, 1)},
        {"empty.txt", {}},
        {"sub\\random.bin", test::RandomBytes(70000, 2)},
        {"sub\\deeper\\zeros.bin", Bytes(8 * 8192, 0)},  // exactly one decoder block of compressed bytes
        {"last.txt", test::Text("the end")},
    };
    // Volume sizes around the reader's 8192-byte requests, so volume ends fall on and off its boundaries.
    for (std::int64_t volumeSize : {0, 1000, 8192, 8192 + 5 * 164 + 5, 16384, 20001}) {
        // 8192 + 5 * 164 + 5 is 9017: with five members' 164-byte records and the 5 bytes before
        // them, the first volume has room for exactly 8192 bytes of data.
        SCOPED_TRACE(volumeSize);
        // Gives each volume size its own archive and output folder, so files left by one round
        // cannot satisfy the next.
        const std::string tag = std::to_string(volumeSize);
        QarvArchiveWriter writer;
        writer.SetVolumeSize(volumeSize);
        for (const auto& [name, data] : members) writer.AddMemory(name, data, date, "1.0." + tag);
        const auto written = writer.Write(PathOf("a" + tag + ".1"));
        if (volumeSize == 1000) {
            // The 70000 random bytes hardly compress and alone need about 70 volumes of 1000
            // bytes.
            EXPECT_GT(written.VolumePaths.size(), 90u);
        }

        TQarvCompress compress;
        compress.SetCompressedFile(PathOf("a" + tag + ".1"));
        ASSERT_EQ(compress.GetFileCount(), static_cast<std::int32_t>(members.size()));
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < compress.GetFileCount(); ++i) {
            const TlzhFileStats stats = compress.GetFileStats(i);
            // The directory must list the members in the order they were added, with the same
            // records that Write returned.
            EXPECT_EQ(stats.Header, written.Records[static_cast<std::size_t>(i)]);
            names.push_back(stats.FileName);
        }
        const std::string target = PathOf("out" + tag);
        compress.ExtractDirectory = target;
        compress.SetFilesToProcess(names);
        std::int32_t lastTotal = 0;
        // Each report overwrites the one before, so the value left after Extract is the final
        // total.
        compress.OnStatus = [&](TQarvCompress&, const TlzhFileStats& s) { lastTotal = s.TotalBytesDone; };
        compress.Extract();

        std::int64_t totalCompressed = 0;
        for (const auto& rec : written.Records) totalCompressed += rec.CompressedSize();
        // Progress counts compressed bytes, not decoded ones, and must reach the sum over all
        // members, the empty one included.
        EXPECT_EQ(lastTotal, totalCompressed);
        for (const auto& [name, data] : members) {
            // Member names use backslashes; MemberFileName gives the matching path below the
            // target folder, which Extract had to create along with its subfolders.
            const std::string file = target + "/" + MemberFileName(name);
            EXPECT_EQ(test::ReadAll(file), data) << name;
            EXPECT_EQ(platform::FileModificationDate(file), date) << name;
        }
    }
}

}  // namespace
}  // namespace qarv
