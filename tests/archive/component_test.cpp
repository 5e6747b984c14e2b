// The component's properties, the directory through the component, and the
// error family's messages.
#include "archive/format/EQK.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive_fixture.hpp"
#include "support/files.hpp"
#include "util/paths.hpp"

namespace qarv::test {
namespace {


// The steps share one component and build on each other, so their order matters. A name with
// nothing before its extension, such as ".1", leaves the property empty.
TEST(CompressedFile, NamesVolumeOneAndIgnoresTheSameArchive) {
    TQarvCompress c;
    c.SetCompressedFile("");
    EXPECT_EQ(c.CompressedFile(), "");
    c.SetCompressedFile(".1");
    EXPECT_EQ(c.CompressedFile(), "");
    c.SetCompressedFile(test::NativePath("D:\\setup.exe"));
    EXPECT_EQ(c.CompressedFile(), test::NativePath("D:\\setup.1"));
    // Differs from the current value only in letter case and volume number, so it counts as the
    // same archive and the earlier spelling is kept.
    c.SetCompressedFile(test::NativePath("d:\\SETUP.3"));
    EXPECT_EQ(c.CompressedFile(), test::NativePath("D:\\setup.1"));
    c.SetCompressedFile(test::NativePath("C:\\my.dir\\setup"));
    EXPECT_EQ(c.CompressedFile(), test::NativePath("C:\\my.dir\\setup.1"));
}

// A loaded directory must survive a new name for the same archive, or hosts would lose it by
// merely naming another volume.
TEST(CompressedFile, OnlyAnotherArchiveMakesTheDirectoryStale) {
    ScratchDir dir;
    WriteVolumes(dir.Path(), ArchiveBuilder().Add("a.txt", Text("a")).Build());
    TQarvCompress c;
    c.SetCompressedFile((dir / "setup.exe").string());
    EXPECT_EQ(c.CompressedFile(), (dir / "setup.1").string());
    // No ReadHeaders call comes before this: asking for the count loads the directory on demand,
    // which the next check relies on.
    EXPECT_EQ(c.GetFileCount(), 1);
    EXPECT_TRUE(c.HeadersLoaded());
    c.SetCompressedFile((dir / "SETUP.3").string());
    EXPECT_TRUE(c.HeadersLoaded());
    EXPECT_EQ(c.CompressedFile(), (dir / "setup.1").string());
    // No such file was written. The setter is still expected to succeed and only mark the
    // directory as not loaded; a missing archive shows up when the directory is read.
    c.SetCompressedFile((dir / "other.1").string());
    EXPECT_FALSE(c.HeadersLoaded());
}

// The setter changes the caller's list too, which is why the argument is a named variable and is
// compared afterwards. Only blank entries go: "b.txt;x" stays although a semicolon is not allowed
// in a stored name. Entries pushed through the returned reference do not pass through the setter.
TEST(FilesToProcess, SetterDropsBlankEntriesFromBothLists) {
    TQarvCompress c;
    std::vector<std::string> list = {"a.txt", "", " \t\r\n", "b.txt;x"};
    c.SetFilesToProcess(list);
    const std::vector<std::string> expected = {"a.txt", "b.txt;x"};
    EXPECT_EQ(list, expected);
    EXPECT_EQ(c.FilesToProcess(), expected);
    c.FilesToProcess().push_back("c.txt");  // hosts may add directly
    EXPECT_EQ(c.FilesToProcess().size(), 3u);
}

// The exception is caught by hand because its fields are checked as well as its type.
TEST(ComponentDirectory, MissingArchiveNamesThePathTried) {
    ScratchDir dir;
    TQarvCompress c;
    c.SetCompressedFile((dir / "setup.1").string());
    try {
        (void)c.GetFileCount();
        // Reached only when nothing was thrown.
        FAIL();
    } catch (const EQKCouldNotOpenCompressedFile& e) {
        EXPECT_EQ(e.Message, "Could not open the compressed file. The following value is the current value of the "
                             "CompressedFile property: " + (dir / "setup.1").string());
        EXPECT_EQ(e.FileName, (dir / "setup.1").string());
    }
    // A folder of that name is no archive either.
    std::filesystem::create_directory(dir / "setup.1");
    EXPECT_THROW(c.ReadHeaders(), EQKCouldNotOpenCompressedFile);
}

TEST(ComponentDirectory, FailedReadLeavesTheDirectoryUnloaded) {
    ScratchDir dir;
    Bytes volume = ArchiveBuilder().Add("a.txt", Text("a")).Add("b.txt", Text("b")).Build().front();
    // The count is the first field of the volume. The third record would begin at kFirstRecord + 2
    // * kRecordSize, where the members' compressed data starts.
    PutInt32(volume, 0, 3);  // one record more than there is
    WriteAll(dir / "setup.1", volume);
    TQarvCompress c;
    c.SetCompressedFile((dir / "setup.1").string());
    EXPECT_THROW(c.ReadHeaders(), EQKFHCannotReadHeaders);
    // A count above zero is therefore no proof of a complete directory; this flag is what tells.
    EXPECT_FALSE(c.HeadersLoaded());
    EXPECT_EQ(c.Headers().Count(), 2);  // what was read before the failure stays
}

// The totals cover the whole archive, not just the entry asked for: 1000 + 3000 gives 4000
// although index 1 alone has 3000 bytes.
TEST(ComponentDirectory, FileStatsOfAnEntryStartFromZeroProgress) {
    ScratchDir dir;
    ArchiveBuilder builder;
    builder.Add("setup.exe", Pattern(1000, 1)).Add("data.bin", Pattern(3000, 2));
    WriteVolumes(dir.Path(), builder.Build());
    TQarvCompress c;
    c.SetCompressedFile((dir / "setup.1").string());
    const TlzhFileStats stats = c.GetFileStats(1);
    EXPECT_EQ(stats.FileName, "data.bin");
    EXPECT_EQ(stats.OriginalSize, 3000);
    EXPECT_EQ(stats.FilePercent, 0);
    EXPECT_EQ(stats.FileBytesDone, 0);
    EXPECT_FALSE(stats.FileDone);
    EXPECT_EQ(stats.TotalBytesDone, 0);
    EXPECT_EQ(stats.TotalPercent, 0);
    EXPECT_EQ(stats.TotalOriginal, 4000);
    // Compressed sizes depend on the encoder, so the expected total is summed from the entries
    // instead of being written as a number.
    EXPECT_EQ(stats.TotalCompressed, c.GetFileStats(0).CompressedSize + stats.CompressedSize);

    // The nearest invalid indexes on either side of the valid 0 and 1.
    for (const std::int32_t index : {-1, 2}) {
        try {
            (void)c.GetFileStats(index);
            // Unlike FAIL, this does not leave the test, so the second index is still tried.
            ADD_FAILURE() << index;
        } catch (const EQKInvalidFileIndex& e) {
            EXPECT_EQ(e.Message, "Tried to access the " + std::to_string(index) + "th file. This file is not defined");
            EXPECT_EQ(e.FileIndex, index);
        }
    }
}

TEST(EQKFamily, MessagesAndGroups) {
    // Taking the base class by reference also proves at compile time that each of these errors
    // derives from EQK.
    const auto check = [](const EQK& e, const std::string& message) { EXPECT_EQ(e.Message, message); };
    check(EQKCouldNotCreateFile("x.bin"), "Could not create the file x.bin");
    check(EQKCannotOpenCorrectPartition(12), "Could not open the correct disk file 12");
    check(EQKStop(), "Operation aborted by user");
    check(EQKInvalidFileIndex(2), "Tried to access the 2th file. This file is not defined");
    check(EQKWrongDecompressedSize("a.txt"),
          "The decompressed file's size does not match with the actual size the file.  The file is a.txt");
    check(EQKFHFileNotInArchive("b;c"), "The following file was not found in the archive: b;c");
    // Hosts catch by group.
    EXPECT_THROW(throw EQKCouldNotOpenCompressedFile("v.1"), EQKCouldNotOpenFile);
    // EXPECT_THROW accepts a type derived from the one named, so these lines hold only while the
    // inheritance does.
    EXPECT_THROW(throw EQKFHCannotReadHeaders(), EQKFH);
    EXPECT_THROW(throw EQKFHFileNotInArchive("x"), EQK);
    EXPECT_THROW(throw EQKStop(), Exception);
}

// The shown text is the message, then a colon and the system's reason if one was given, then a
// full stop.
TEST(EQKFamily, ShownTextCarriesTheSystemsReasonOnlyWhenThereIsOne) {
    const struct {
        // Held by value as the base class, so each error is cut down to its Exception part. The
        // rows pass only if message and reason are both stored there, not in the derived types.
        Exception error;
        const char* shown;
    } cases[] = {
        {EQKCouldNotCreateFile("/x/y"), "Could not create the file /x/y."},
        {EQKCouldNotCreateFile("/x/y", "Permission denied"), "Could not create the file /x/y: Permission denied."},
        {EQKCouldNotWriteFile("/x/y", "No space left on device"),
         "Could not write the file /x/y: No space left on device."},
        {EQKCouldNotReadDiskFile("/a/setup.1", "Input/output error"),
         "Could not read the disk file /a/setup.1: Input/output error."},
        {EQKDiskFileTooShort("/a/setup.1", "m.bin"), "The disk file /a/setup.1 ends before the data of the file m.bin."},
        {EQKCouldNotReadFileDate("/x/y", "Permission denied"),
         "Could not read the date of the file /x/y: Permission denied."},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ExceptionDisplayText(row.error), row.shown);
        // The text from what() is the same one without the closing full stop.
        EXPECT_EQ(std::string(row.error.what()) + ".", row.shown);
    }
    // The reason stays out of Message, so code that compares or shows Message gets the same text
    // with or without one.
    EXPECT_EQ(EQKCouldNotCreateFile("/x/y", "Permission denied").Message, "Could not create the file /x/y");
}

}  // namespace
}  // namespace qarv::test
