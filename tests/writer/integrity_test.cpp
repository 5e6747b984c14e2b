// Integrity tags: written by the writer, checked by the component on request,
// ignored by readers that do not ask.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/format/EQK.hpp"
#include "archive/writer/QarvArchiveWriter.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "writer_test_support.hpp"

namespace qarv {
namespace {

using test::Bytes;

class Integrity : public test::ScratchTest {
protected:
    // Two members; "b.bin" is random, so its data is all literals and
    // changing one literal byte keeps the decoded size.
    ArchiveWriteResult WriteArchive(bool checksums) {
        QarvArchiveWriter writer;
        writer.SetChecksums(checksums);
        writer.AddMemory("a.txt", test::TextLike(20000, 1), 40000.0);
        writer.AddMemory("b.bin", test::RandomBytes(20000, 2), 40000.0);
        return writer.Write(PathOf("setup.1"));
    }

    void FlipLiteralOf(const TFileHeaderRec& record) {
        Bytes volume = test::ReadAll(PathOf("setup.1"));
        volume[static_cast<std::size_t>(record.DataOffset()) + 100] ^= 0x5A;
        test::WriteAll(PathOf("setup.1"), volume);
    }

    // Runs Extract over every member; returns the failure's message, empty on success.
    std::string Extract(bool checkIntegrity, bool testOnly) {
        TQarvCompress compress;
        compress.SetCompressedFile(PathOf("setup.1"));
        compress.ExtractDirectory = PathOf("out");
        compress.CheckIntegrity = checkIntegrity;
        compress.TestOnly = testOnly;
        compress.FilesToProcess() = {"a.txt", "b.bin"};
        try {
            compress.Extract();
        } catch (const EQKIntegrityCheckFailed& e) {
            EXPECT_EQ(e.FileName, "b.bin");
            return e.Message;
        }
        return {};
    }
};

TEST_F(Integrity, ADamagedTaggedMemberIsReportedByName) {
    const auto written = WriteArchive(true);
    EXPECT_EQ(Extract(true, false), "");
    FlipLiteralOf(written.Records[1]);
    EXPECT_EQ(Extract(true, false),
              "The decompressed file does not match the checksum stored in the archive. The file is b.bin");
    EXPECT_EQ(Extract(true, true), Extract(true, false));
    // A reader that does not ask for the check sees only the size, which still matches.
    EXPECT_EQ(Extract(false, false), "");
}

TEST_F(Integrity, UntaggedArchivesPassTheCheck) {
    const auto written = WriteArchive(false);
    FlipLiteralOf(written.Records[1]);
    EXPECT_EQ(Extract(true, false), "");
}

TEST_F(Integrity, TestOnlyWritesNothingButStillChecksSizes) {
    const auto written = WriteArchive(true);
    EXPECT_EQ(Extract(true, true), "");
    EXPECT_FALSE(std::filesystem::exists(PathOf("out")));

    // A wrong stored size fails the test run as it fails an extraction.
    Bytes volume = test::ReadAll(PathOf("setup.1"));
    volume[5 + 128] ^= 1;  // OriginalSize of the first record
    test::WriteAll(PathOf("setup.1"), volume);
    TQarvCompress compress;
    compress.SetCompressedFile(PathOf("setup.1"));
    compress.TestOnly = true;
    compress.FilesToProcess() = {"a.txt"};
    EXPECT_THROW(compress.Extract(), EQKWrongDecompressedSize);
    EXPECT_FALSE(std::filesystem::exists(PathOf("out")));
}

}  // namespace
}  // namespace qarv
