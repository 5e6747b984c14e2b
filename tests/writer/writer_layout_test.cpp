// Volume layout, checked against offsets worked out by hand. Runs of zero
// bytes make the compressed sizes exact: every zero is predicted from the
// fresh table, so L zeros encode to ceil(L / 8) flag bytes of 0xFF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "archive/medium/block_digests.hpp"
#include "archive/medium/loader_manifest.hpp"
#include "platform/byte_source.hpp"
#include "support/block_list.hpp"
#include "support/elf_image.hpp"
#include "util/crc32.hpp"
#include "util/little_endian.hpp"
#include "writer_test_support.hpp"

namespace qarv {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

std::int32_t Int32At(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(Le32(&b[at]));
}

// A member's fields as they must appear; offsets are those of volume 1's bytes.
struct ExpectedRecord {
    const char* Name;
    std::int32_t OriginalSize, CompressedSize;
    std::uint8_t FirstVolume;
    std::int32_t DataOffset;
    std::uint8_t LastVolume;
    std::int32_t LastOffset;
    std::int32_t NextHeader;
};

void ExpectDirectory(const Bytes& volume1, const std::vector<ExpectedRecord>& expected) {
    ASSERT_GE(volume1.size(), 5 + 164 * expected.size());
    EXPECT_EQ(Int32At(volume1, 0), static_cast<std::int32_t>(expected.size())) << "record count";
    EXPECT_EQ(volume1[4], 0) << "reserved byte";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].Name);
        const std::size_t at = 5 + 164 * i;
        const ExpectedRecord& e = expected[i];
        const std::size_t nameLength = std::strlen(e.Name);
        EXPECT_EQ(volume1[at + 20], nameLength);
        EXPECT_EQ(std::string(volume1.begin() + at + 21, volume1.begin() + at + 21 + nameLength), e.Name);
        EXPECT_EQ(volume1[at + 12], e.LastVolume) << "LastVolume";
        EXPECT_EQ(Int32At(volume1, at + 16), e.LastOffset) << "LastOffset";
        EXPECT_EQ(Int32At(volume1, at + 124), e.NextHeader) << "NextHeader";
        EXPECT_EQ(Int32At(volume1, at + 128), e.OriginalSize) << "OriginalSize";
        EXPECT_EQ(Int32At(volume1, at + 132), e.DataOffset) << "DataOffset";
        EXPECT_EQ(Int32At(volume1, at + 136), e.CompressedSize) << "CompressedSize";
        EXPECT_EQ(volume1[at + 140], e.FirstVolume) << "FirstVolume";
    }
}

class WriterLayout : public test::ScratchTest {
protected:
    std::vector<Bytes> Volumes(const ArchiveWriteResult& result) {
        std::vector<Bytes> volumes;
        for (const std::string& path : result.VolumePaths) volumes.push_back(test::ReadAll(path));
        return volumes;
    }
};

TEST_F(WriterLayout, SingleVolumeRecordsFieldByField) {
    QarvArchiveWriter writer;
    writer.AddMemory("setup.exe", Bytes(800, 0), 45000.5, "1.2.3.4");
    writer.AddMemory("empty.txt", {}, 44000.25);
    writer.AddMemory("data\\b.bin", Bytes(16, 0), 43000.0, "7");
    const auto result = writer.Write(PathOf("setup.1"));

    ASSERT_EQ(result.VolumePaths, std::vector<std::string>{PathOf("setup.1")});
    const Bytes volume1 = test::ReadAll(PathOf("setup.1"));
    // Directory 5 + 3 * 164 = 497 bytes; then 100 + 0 + 2 compressed bytes.
    ASSERT_EQ(volume1.size(), 599u);
    ExpectDirectory(volume1, {
        {"setup.exe", 800, 100, 1, 497, 1, 596, 169},
        {"empty.txt", 0, 0, 1, 597, 1, 596, 333},
        {"data\\b.bin", 16, 2, 1, 597, 1, 598, 0},
    });
    EXPECT_EQ(Bytes(volume1.begin() + 497, volume1.end()), Bytes(102, 0xFF));

    TFileHeaderRec first;
    std::memcpy(first.Bytes.data(), volume1.data() + 5, 164);
    EXPECT_EQ(first.FileDate(), 45000.5);
    EXPECT_EQ(first.FileVersion(), "1.2.3.4");
    EXPECT_EQ(first, result.Records[0]);
    // The reserved bytes carry the integrity tag: the CRC-32 at 0, the marker
    // at 13.
    EXPECT_EQ(Int32At(volume1, 5 + 0), static_cast<std::int32_t>(Crc32(Bytes(800, 0))));
    EXPECT_EQ(std::string(volume1.begin() + 5 + 13, volume1.begin() + 5 + 16), "CRC");
    EXPECT_TRUE(first.HasIntegrityTag());
    // The bytes behind the short strings are zero.
    EXPECT_TRUE(std::all_of(first.Bytes.begin() + 21 + 9, first.Bytes.begin() + 124, [](auto b) { return b == 0; }));
}

// A program in front: one file under the name given, the image then the
// same archive as alone, its offsets counted from the archive's start.
TEST_F(WriterLayout, AProgramImageGoesInFrontOfTheSameArchive) {
    const auto write = [&](const std::string& path, const Bytes& image) {
        QarvArchiveWriter writer;
        writer.SetProgramImage(image);
        writer.AddMemory("setup.exe", Bytes(800, 0), 45000.5, "1.2.3.4");
        writer.AddMemory("data\\b.bin", Bytes(16, 0), 43000.0);
        return writer.Write(path);
    };
    const ArchiveWriteResult alone = write(PathOf("alone.1"), {});
    const Bytes image = test::MinimalElf();
    const ArchiveWriteResult program = write(PathOf("product.run"), image);
    ASSERT_EQ(program.VolumePaths, std::vector<std::string>{PathOf("product.run")});
    const Bytes archive = test::ReadAll(PathOf("alone.1"));
    const Bytes product = test::ReadAll(PathOf("product.run"));
    // The archive's block digests follow it.
    const Bytes lists = test::BlockListOf(archive);
    ASSERT_EQ(product.size(), image.size() + archive.size() + lists.size());
    const auto archiveStart = product.begin() + static_cast<std::ptrdiff_t>(image.size());
    EXPECT_EQ(Bytes(archiveStart, archiveStart + static_cast<std::ptrdiff_t>(archive.size())), archive);
    EXPECT_EQ(Bytes(archiveStart + static_cast<std::ptrdiff_t>(archive.size()), product.end()), lists);
    EXPECT_EQ(program.Records, alone.Records);
    // The image names its archive: where it starts, its size, the digest of
    // its block list and where that lies.
    platform::MemorySource source(product);
    const Outcome<std::optional<MediumManifest>> record = ReadProgramManifest(source);
    ASSERT_TRUE(record && *record) << record.Reason();
    const MediumManifest expected{MediumKind::CarriedArchive, image.size(), {{archive.size(), Sha256Of(lists)}},
                                  RecordForm::BlockLists, image.size() + archive.size()};
    EXPECT_EQ(**record, expected);
    // Apart from the record, the image is the loader's.
    Bytes withoutRecord(product.begin(), product.begin() + static_cast<std::ptrdiff_t>(image.size()));
    const std::vector<std::uint8_t> recordBytes = EncodeMediumManifest(expected);
    const auto at = std::search(withoutRecord.begin(), withoutRecord.end(), recordBytes.begin(), recordBytes.end());
    ASSERT_NE(at, withoutRecord.end());
    std::fill_n(at, recordBytes.size(), std::uint8_t{0});
    std::copy(std::begin(kManifestRoomMark), std::end(kManifestRoomMark), at);
    EXPECT_EQ(withoutRecord, image);

    QarvArchiveWriter volumes;
    volumes.SetProgramImage(image);
    EXPECT_THROW(volumes.SetVolumeSize(1 << 20), EArchiveWriter) << "a program holds one volume";
}

// A program's name is UTF-8 like every path the writer takes, also where
// the system's own narrow text is another code page (Windows): the program
// lands under that name, ready to start.
TEST_F(WriterLayout, AProgramIsWrittenUnderANameOutsideAscii) {
    const std::u8string folder = Dir.u8string();
    const std::string path = std::string(folder.begin(), folder.end()) + static_cast<char>(fs::path::preferred_separator) +
                             "prod\xC3\xBC" "ct setup.exe";
    QarvArchiveWriter writer;
    writer.SetProgramImage(test::MinimalElf());
    writer.AddMemory("setup.exe", Bytes(800, 0), 45000.5);
    const ArchiveWriteResult result = writer.Write(path);
    ASSERT_EQ(result.VolumePaths, std::vector<std::string>{path});
    const fs::path written = Dir / fs::path(u8"prod\u00FCct setup.exe");
    ASSERT_TRUE(fs::is_regular_file(written));
    EXPECT_GT(fs::file_size(written), test::MinimalElf().size());
#ifndef _WIN32
    EXPECT_NE(fs::status(written).permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1) << "no work file left";
}

// No stored date is later than the latest date given; earlier ones stay.
TEST_F(WriterLayout, TheLatestDateCapsStoredDates) {
    QarvArchiveWriter writer;
    writer.SetLatestDate(44000.0);
    writer.AddMemory("new.txt", Bytes(4, 0), 45000.5);
    writer.AddMemory("old.txt", Bytes(4, 0), 43000.0);
    const ArchiveWriteResult result = writer.Write(PathOf("dates.1"));
    EXPECT_EQ(result.Records[0].FileDate(), 44000.0);
    EXPECT_EQ(result.Records[1].FileDate(), 43000.0);
}

TEST_F(WriterLayout, WithoutChecksumsTheReservedBytesStayZero) {
    QarvArchiveWriter writer;
    writer.SetChecksums(false);
    writer.AddMemory("setup.exe", Bytes(800, 7), 45000.5);
    const auto result = writer.Write(PathOf("setup.1"));
    const Bytes volume1 = test::ReadAll(PathOf("setup.1"));
    EXPECT_EQ(Int32At(volume1, 5 + 0), 0);
    EXPECT_EQ(volume1[5 + 13] | volume1[5 + 14] | volume1[5 + 15], 0);
    EXPECT_FALSE(result.Records[0].HasIntegrityTag());
}

TEST_F(WriterLayout, DataRunsAcrossVolumeEnds) {
    QarvArchiveWriter writer;
    writer.SetVolumeSize(600);
    writer.AddMemory("a", Bytes(4000, 0), 0);  // 500 compressed bytes
    writer.AddMemory("b", Bytes(8000, 0), 0);  // 1000 compressed bytes
    const auto result = writer.Write(PathOf("disk.1"));

    ASSERT_EQ(result.VolumePaths.size(), 4u);
    EXPECT_EQ(result.VolumePaths[3], PathOf("disk.4"));
    const auto volumes = Volumes(result);
    EXPECT_EQ(volumes[0].size(), 600u);
    EXPECT_EQ(volumes[1].size(), 600u);
    EXPECT_EQ(volumes[2].size(), 600u);
    EXPECT_EQ(volumes[3].size(), 33u);
    // Directory 333 bytes. a: 267 bytes to the end of volume 1, 233 in volume 2.
    // b: 367 bytes to the end of volume 2, all of volume 3, 33 in volume 4.
    ExpectDirectory(volumes[0], {
        {"a", 4000, 500, 1, 333, 2, 232, 169},
        {"b", 8000, 1000, 2, 233, 4, 32, 0},
    });
}

TEST_F(WriterLayout, DataEndingExactlyAtAVolumeEnd) {
    QarvArchiveWriter writer;
    writer.SetVolumeSize(928);  // 497 directory bytes + 431 of the first member
    writer.AddMemory("full", Bytes(3448, 0), 0);
    writer.AddMemory("empty", {}, 0);
    writer.AddMemory("next", Bytes(16, 0), 0);
    const auto result = writer.Write(PathOf("x.1"));

    const auto volumes = Volumes(result);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].size(), 928u);
    EXPECT_EQ(volumes[1].size(), 2u);
    // The empty member stays at the end of the full volume; the next data starts
    // volume 2.
    ExpectDirectory(volumes[0], {
        {"full", 3448, 431, 1, 497, 1, 927, 169},
        {"empty", 0, 0, 1, 928, 1, 927, 333},
        {"next", 16, 2, 2, 0, 2, 1, 0},
    });
}

TEST_F(WriterLayout, DirectoryFillingVolume1PutsAllDataInLaterVolumes) {
    QarvArchiveWriter writer;
    writer.SetVolumeSize(169);
    writer.AddMemory("only", Bytes(8 * 200, 0), 0);  // 200 compressed bytes
    const auto result = writer.Write(PathOf("y.1"));

    const auto volumes = Volumes(result);
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0].size(), 169u);
    EXPECT_EQ(volumes[1].size(), 169u);
    EXPECT_EQ(volumes[2].size(), 31u);
    ExpectDirectory(volumes[0], {{"only", 1600, 200, 2, 0, 3, 30, 0}});
}

TEST_F(WriterLayout, EmptyArchiveIsCountAndReservedByte) {
    QarvArchiveWriter writer;
    writer.Write(PathOf("none.1"));
    EXPECT_EQ(test::ReadAll(PathOf("none.1")), (Bytes{0, 0, 0, 0, 0}));
}

TEST_F(WriterLayout, ArchivePathTakesExtension1) {
    QarvArchiveWriter writer;
    writer.SetVolumeSize(200);
    writer.AddMemory("m", Bytes(8 * 100, 0), 0);
    const auto result = writer.Write(PathOf("media.exe"));
    EXPECT_EQ(result.VolumePaths, (std::vector<std::string>{PathOf("media.1"), PathOf("media.2")}));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"media.1", "media.2"}));
}

}  // namespace
}  // namespace qarv
