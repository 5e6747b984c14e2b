// Every member decodes back from the volumes; the output is a function of the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "codec/codec_buffers.hpp"
#include "platform/files.hpp"
#include "writer_test_support.hpp"

namespace qarv {
namespace {

using test::Bytes;

// Members() builds the input and ExpectRoundTrip() reads the volumes back from disk, finding each
// member through the records Write returned. A wrong volume number or offset therefore fails here
// even when the codec itself is right.
class WriterRoundTrip : public test::ScratchTest {
protected:
    // Members of many sizes around the codec's block and group edges.
    std::vector<std::pair<std::string, Bytes>> Members() {
        std::vector<std::pair<std::string, Bytes>> members;
        unsigned seed = 1;
        for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 8191u, 8192u, 8193u, 20000u, 70001u}) {
            // The seed goes up with each call, 1 to 20 over the ten sizes, so the data is the same
            // on every run while no two members start from the same seed.
            members.emplace_back("text" + std::to_string(size), test::TextLike(size, seed++));
            members.emplace_back("dir\\random" + std::to_string(size), test::RandomBytes(size, seed++));
        }
        return members;
    }

    void ExpectRoundTrip(const ArchiveWriteResult& result, std::int64_t volumeSize,
                         const std::vector<std::pair<std::string, Bytes>>& members) {
        std::vector<Bytes> volumes;
        for (const auto& path : result.VolumePaths) volumes.push_back(test::ReadAll(path));
        // Only the volumes before the last must be full. An archive in one volume skips this loop,
        // so a volumeSize of 0 is not compared with a real size.
        for (std::size_t v = 0; v + 1 < volumes.size(); ++v) EXPECT_EQ(volumes[v].size(), 0u + volumeSize) << v + 1;
        EXPECT_GT(volumes.back().size(), 0u);
        // Stops before Records is indexed past its end; the order of the records must be the order
        // of the Add calls.
        ASSERT_EQ(result.Records.size(), members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            SCOPED_TRACE(members[i].first);
            const TFileHeaderRec& rec = result.Records[i];
            EXPECT_EQ(rec.FileName(), members[i].first);
            // For an empty member LastOffset is one less than DataOffset, so no bytes are gathered
            // and the decoder must turn empty input into empty output.
            const Bytes compressed = test::MemberCompressedBytes(volumes, rec);
            EXPECT_EQ(compressed.size(), 0u + rec.CompressedSize());
            EXPECT_EQ(rec.OriginalSize(), static_cast<std::int32_t>(members[i].second.size()));
            EXPECT_EQ(DecodeBuffer(compressed), members[i].second);
        }
    }
};

TEST_F(WriterRoundTrip, MembersDecodeFromManyVolumes) {
    const auto members = Members();
    // Zero sets no limit and gives one volume. The other sizes must hold the whole directory in
    // volume 1: 5 + 20 * 164 = 3285 bytes, which leaves 715 for data at 4000.
    for (std::int64_t volumeSize : {std::int64_t{0}, std::int64_t{4000}, std::int64_t{8192}, std::int64_t{9001}}) {
        SCOPED_TRACE(volumeSize);
        QarvArchiveWriter writer;
        writer.SetVolumeSize(volumeSize);
        for (const auto& [name, data] : members) writer.AddMemory(name, data, 40000);
        // The size is part of the name, so no pass replaces the volumes of an earlier one.
        const auto result = writer.Write(PathOf("rt" + std::to_string(volumeSize) + ".1"));
        if (volumeSize == 0) {
            EXPECT_EQ(result.VolumePaths.size(), 1u);
        }
        ExpectRoundTrip(result, volumeSize, members);
    }
}

TEST_F(WriterRoundTrip, FilesAreReadWhole) {
    const auto members = Members();
    QarvArchiveWriter writer;
    writer.SetVolumeSize(5000);
    for (const auto& [name, data] : members) {
        std::string flat = name;
        // On Windows a backslash would point into a folder this test does not create, so only the
        // source path is flattened; the stored name keeps it.
        std::replace(flat.begin(), flat.end(), '\\', '_');
        const std::string source = PathOf("in-" + flat);
        test::WriteAll(source, data);
        writer.AddFile(source, name, "1.0");
    }
    const auto result = writer.Write(PathOf("files.1"));
    ExpectRoundTrip(result, 5000, members);
    for (const auto& rec : result.Records) EXPECT_EQ(rec.FileVersion(), "1.0");
}

TEST_F(WriterRoundTrip, SameInputSameBytes) {
    const std::string source = PathOf("source.bin");
    // Written once, before both archives: AddFile without a date stores the file's modification
    // date, so writing the file again in between could change the directory bytes.
    test::WriteAll(source, test::TextLike(30000, 5));
    auto write = [&](const std::string& archive) {
        QarvArchiveWriter writer;
        writer.SetVolumeSize(3000);
        writer.AddFile(source, "source.bin", "2.0");
        writer.AddMemory("memory.bin", test::RandomBytes(5000, 6), 41000.5);
        return writer.Write(PathOf(archive));
    };
    const auto one = write("one.1");
    const auto two = write("two.1");
    // The loop indexes both path lists by the first one's length, so unequal counts must stop the
    // test here.
    ASSERT_EQ(one.VolumePaths.size(), two.VolumePaths.size());
    for (std::size_t v = 0; v < one.VolumePaths.size(); ++v)
        EXPECT_EQ(test::ReadAll(one.VolumePaths[v]), test::ReadAll(two.VolumePaths[v])) << v + 1;
}

TEST_F(WriterRoundTrip, FileDateIsTheModificationDateAtTwoSecondResolution) {
    const std::string source = PathOf("dated.txt");
    test::WriteAll(source, test::Text("dated"));
    // 2021-06-15 10:20:31 in the system clock (whole seconds: not every
    // file system keeps less); the file date is local time.
    const auto when = std::chrono::sys_days{std::chrono::year{2021} / 6 / 15} + std::chrono::hours{10} +
                      std::chrono::minutes{20} + std::chrono::seconds{31};
    std::filesystem::last_write_time(source, std::chrono::file_clock::from_sys(when));
    // Read back through the platform layer, so the expected value is already local time and the
    // test holds in any time zone.
    const std::optional<double> exact = platform::FileModificationDate(source);
    ASSERT_TRUE(exact);

    QarvArchiveWriter writer;
    writer.AddFile(source, "dated.txt");
    // 0.123 of a day is 10627.2 seconds, not a multiple of two, so rounding a given date would
    // show.
    writer.AddFile(source, "given.txt", {}, 40000.123);
    const auto result = writer.Write(PathOf("dates.1"));
    const double stored = result.Records[0].FileDate();
    // Dates count days, so the difference below is multiplied by 86400 to get seconds; its
    // tolerance absorbs floating-point error.
    EXPECT_EQ(stored, StoredFileDate(*exact));
    // 31 s becomes 30 s.
    EXPECT_NEAR((*exact - stored) * 86400.0, 1.0, 1e-3);
    EXPECT_EQ(result.Records[1].FileDate(), 40000.123);  // a given date is kept as given
}

}  // namespace
}  // namespace qarv
