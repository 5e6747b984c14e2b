// Members whose data runs across volumes, and finding volumes that are not
// where the archive is.
#include "archive/format/EQK.hpp"
#include "extract_fixture.hpp"
#include "util/paths.hpp"

namespace qarv::test {
namespace {

// Incompressible data: its compressed form is about 9/8 of its size, so
// volume sizes below place the volume ends precisely.
Bytes Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

constexpr std::size_t DirectoryEnd(std::size_t members) { return 5 + members * kRecordSize; }

TEST_F(ExtractTest, MemberAcrossSeveralVolumes) {
    ArchiveBuilder builder;
    builder.Add("a.bin", Noise(9000, 1)).Add("b.bin", Pattern(30000, 2)).Add("c.bin", Text("tail"));
    const auto volumes = builder.Build(DirectoryEnd(3) + 3000);
    ASSERT_GE(volumes.size(), 4u);
    Prepare(builder, DirectoryEnd(3) + 3000);
    RecordEvents();
    ExtractAll();
    for (const Member& m : builder.members) EXPECT_EQ(ReadAll(Out() / m.name), m.data) << m.name;
    // CompressedFile follows the volumes in use.
    EXPECT_EQ(c.CompressedFile(), (Src() / ("setup." + std::to_string(volumes.size()))).string());
    EXPECT_EQ(statuses.back().TotalPercent, 100);
    EXPECT_EQ(statuses.back().TotalBytesDone, statuses.back().TotalCompressed);
}

TEST_F(ExtractTest, VolumeEndingExactlyOnAReadBoundary) {
    // a.bin's data starts right after the directory and volume 1 holds
    // exactly 8192 bytes of it: the second read meets the volume's end with
    // nothing read and goes on in volume 2, which also holds b.bin's data
    // right behind a.bin's last byte.
    ArchiveBuilder builder;
    builder.Add("a.bin", Noise(12000, 3)).Add("b.bin", Noise(3000, 4));
    const std::size_t volumeSize = DirectoryEnd(2) + 8192;
    Prepare(builder, volumeSize);
    const TlzhFileStats a = c.GetFileStats(0);
    ASSERT_EQ(a.Header.DataOffset(), static_cast<std::int32_t>(DirectoryEnd(2)));
    ASSERT_EQ(a.Header.LastVolume(), 2);
    ExtractAll();
    EXPECT_EQ(ReadAll(Out() / "a.bin"), builder.members[0].data);
    EXPECT_EQ(ReadAll(Out() / "b.bin"), builder.members[1].data);
}

TEST_F(ExtractTest, FirstVolumeZeroMeansVolumeOne) {
    ArchiveBuilder builder;
    builder.Add("zero.bin", Pattern(20000, 5)).Add("later.bin", Noise(4000, 6));
    builder.tweak = [](std::size_t index, TFileHeaderRec& rec) {
        if (index != 0) return;
        ASSERT_EQ(rec.FirstVolume(), 1);
        ASSERT_EQ(rec.LastVolume(), 1);
        rec.SetFirstVolume(0);
        rec.SetLastVolume(0);
    };
    Prepare(builder, DirectoryEnd(2) + 20000);
    ExtractAll();
    EXPECT_EQ(ReadAll(Out() / "zero.bin"), builder.members[0].data);
    EXPECT_EQ(ReadAll(Out() / "later.bin"), builder.members[1].data);
}

TEST_F(ExtractTest, MissingVolumeWithoutAHostIsReportedAtOnce) {
    ArchiveBuilder builder;
    builder.Add("first.bin", Text("in volume one")).Add("split.bin", Noise(5000, 7));
    Prepare(builder, DirectoryEnd(2) + 2000);
    fs::remove(Src() / "setup.2");
    ListAll();
    try {
        c.Extract();
        FAIL();
    } catch (const EQKCannotOpenCorrectPartition& e) {
        EXPECT_EQ(e.DiskNumber, 2);
        EXPECT_EQ(e.Message, "Could not open the correct disk file 2");
    }
    EXPECT_EQ(ReadAll(Out() / "first.bin"), Text("in volume one"));
    EXPECT_TRUE(c.Abort);
}

TEST_F(ExtractTest, HostIsAskedFourTimesWhenItDoesNotMoveTheVolume) {
    Prepare(ArchiveBuilder().Add("split.bin", Noise(5000, 8)), DirectoryEnd(1) + 2000);
    fs::remove(Src() / "setup.2");
    std::vector<std::pair<std::int32_t, std::string>> asked;
    c.OnNewDisk = [&](TQarvCompress&, std::int32_t disk, std::string& path) { asked.emplace_back(disk, path); };
    ListAll();
    EXPECT_THROW(c.Extract(), EQKCannotOpenCorrectPartition);
    const std::pair<std::int32_t, std::string> prompt{2, RemoveBackSlash(AddBackSlash(Src().string()))};
    EXPECT_EQ(asked, (std::vector<std::pair<std::int32_t, std::string>>(4, prompt)));
}

TEST_F(ExtractTest, HostPointsToTheFolderOfAMovedVolume) {
    for (const bool trailingDelimiter : {false, true}) {
        SCOPED_TRACE(trailingDelimiter);
        ArchiveBuilder builder;
        builder.Add("split.bin", Noise(5000, 9));
        Prepare(builder, DirectoryEnd(1) + 2000);
        const fs::path disk2 = dir / "disk2";
        fs::create_directories(disk2);
        for (int v = 2; fs::exists(Src() / ("setup." + std::to_string(v))); ++v)
            fs::rename(Src() / ("setup." + std::to_string(v)), disk2 / ("setup." + std::to_string(v)));
        int asked = 0;
        c.OnNewDisk = [&](TQarvCompress&, std::int32_t, std::string& path) {
            ++asked;
            path = disk2.string();
            if (trailingDelimiter) path = AddBackSlash(path);
        };
        ExtractAll();
        EXPECT_EQ(asked,
                  1);  // later volumes are looked for where volume 2 was found
        EXPECT_EQ(ReadAll(Out() / "split.bin"), builder.members[0].data);
        EXPECT_EQ(ExtractFilePath(c.CompressedFile()), AddBackSlash(disk2.string()));
        fs::remove_all(disk2);
        fs::remove_all(Out());
    }
}

TEST_F(ExtractTest, PromptPathForNamesWithoutAFolderAndInARoot) {
#ifdef _WIN32
    const std::string root = "C:\\qarv_no_such_archive.1", rootPrompt = "C:";
#else
    const std::string root = "/qarv_no_such_archive.1", rootPrompt = "/";
#endif
    const struct {
        std::string volume1;
        std::string prompt;
        std::string tried;
    } cases[] = {
        {"qarv_no_such_archive.1", "", "qarv_no_such_archive.2"},
        {root, rootPrompt, ChangeFileExt(root, ".2")},
    };
    for (const auto& row : cases) {
        std::vector<std::string> asked;
        c.OnNewDisk = [&](TQarvCompress&, std::int32_t, std::string& path) { asked.push_back(path); };
        std::unique_ptr<TStream> stream;
        std::string fileName = row.volume1;
        EXPECT_THROW(c.OpenVolume(stream, 2, fileName, platform::FileMode::OpenReadShared), EQKCannotOpenCorrectPartition);
        EXPECT_EQ(asked, std::vector<std::string>(4, row.prompt));
        EXPECT_EQ(fileName, row.tried);
        EXPECT_EQ(stream, nullptr);
    }
}

TEST_F(ExtractTest, EmptyNextVolumeIsRetriedABoundedNumberOfTimes) {
    ArchiveBuilder builder;
    builder.Add("split.bin", Noise(5000, 10));
    Prepare(builder, DirectoryEnd(1) + 2000);
    // Volume 1 ends after a short read, so volume 2 is opened at once; its
    // first read yields nothing, which moves on to volume 3. That one
    // yields nothing either and is reopened and reread a few times, not
    // forever; being the member's last, it is the short one.
    ASSERT_EQ(c.GetFileStats(0).Header.LastVolume(), 3);
    WriteAll(Src() / "setup.2", Bytes{});
    WriteAll(Src() / "setup.3", Bytes{});
    ListAll();
    try {
        c.Extract();
        FAIL();
    } catch (const EQKDiskFileTooShort& e) {
        EXPECT_EQ(e.DiskFileName, (Src() / "setup.3").string());
    }
}

TEST_F(ExtractTest, DataEndingEarlyNamesTheShortVolume) {
    const struct {
        const char* name;
        std::size_t volumeSize;  // 0: one volume
        const char* cutVolume;   // this volume loses its last bytes
        const char* named;
        int lastVolume;  // of the member, as written
    } cases[] = {
        {"one volume", 0, "setup.1", "setup.1", 1},
        {"last of two", DirectoryEnd(1) + 3000, "setup.2", "setup.2", 2},
        // The data goes on in the next volume too early; the member comes
        // out wrong and the volume that ended early is named.
        {"first of two", DirectoryEnd(1) + 3000, "setup.1", "setup.1", 2},
        {"middle of three", DirectoryEnd(1) + 2000, "setup.2", "setup.2", 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ArchiveBuilder builder;
        builder.Add("m.bin", Noise(5000, 11));
        // Another archive first, so that the component forgets the last row's
        // directory.
        c.SetCompressedFile((Src() / "other.1").string());
        c.FilesToProcess().clear();
        fs::remove_all(Src());
        Prepare(builder, row.volumeSize);
        ASSERT_EQ(c.GetFileStats(0).Header.LastVolume(), row.lastVolume);
        const Bytes whole = ReadAll(Src() / row.cutVolume);
        WriteAll(Src() / row.cutVolume, Bytes(whole.begin(), whole.end() - 100));
        fs::remove_all(Out());
        ListAll();
        try {
            c.Extract();
            FAIL();
        } catch (const EQKDiskFileTooShort& e) {
            EXPECT_EQ(e.DiskFileName, (Src() / row.named).string());
            EXPECT_EQ(e.FileName, "m.bin");
        }
        EXPECT_TRUE(OutNames().empty());
    }
}

}  // namespace
}  // namespace qarv::test
