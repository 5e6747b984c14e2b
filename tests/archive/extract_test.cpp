// Extract: members to disk, the events and progress it reports, the
// overwrite rules, the checks, and what a failure or a stop leaves behind.
#include "archive/format/EQK.hpp"
#include "extract_fixture.hpp"
#include "platform/TFileStream.hpp"
#include "platform/ansi_text.hpp"
#include "platform/files.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace qarv::test {
namespace {

// The date stays in packed DOS form, which counts seconds in twos, so tests compare packed values
// with packed values. If no date can be had, the result is 0.
std::uint32_t DiskDate(const fs::path& file) { return platform::FileAge(file.string()).value_or(0); }

TEST_F(ExtractTest, MembersArriveWithTheirContentsAndDates) {
    // Second 7.6 has no exact packed form, so the file on disk is compared with the packed value
    // of the stored date, not with the date itself.
    const double odd = EncodeDateTime({2019, 2, 3, 4, 5, 7, 600});
    ArchiveBuilder builder;
    builder.Add("setup.exe", Pattern(20000, 1)).Add("empty.txt", {}, odd).Add("deep\\path/name.txt", Text("named"));
    Prepare(builder);
    RecordEvents();
    ExtractAll();
    EXPECT_EQ(ReadAll(Out() / "setup.exe"), builder.members[0].data);
    EXPECT_TRUE(ReadAll(Out() / "empty.txt").empty());
    EXPECT_EQ(ReadAll(Out() / "name.txt"), Text("named"));
    EXPECT_EQ(DiskDate(Out() / "setup.exe"), DateTimeToDosDateTime(EvenSecondDate()));
    EXPECT_EQ(DiskDate(Out() / "empty.txt"), DateTimeToDosDateTime(odd));
    // The empty member gets only its end-of-file status.
    EXPECT_EQ(std::count(events.begin(), events.end(), "status empty.txt"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "done empty.txt"), 1);
    EXPECT_TRUE(c.FilesToProcess().empty());
    EXPECT_FALSE(c.Abort);
    EXPECT_TRUE(c.HeadersLoaded());
}

// a.txt does not exist beforehand and b.txt does, which is why their event runs differ by the
// replace event. The old b.txt is longer than the new one, so leftover bytes would show in the
// final comparison.
TEST_F(ExtractTest, EventsFollowTheirOrderAndReplaceOnlyForAnExistingTarget) {
    Prepare(ArchiveBuilder().Add("a.txt", Text("aaa")).Add("b.txt", Text("bbb")));
    fs::create_directories(Out());
    WriteAll(Out() / "b.txt", Text("old contents of b"));
    RecordEvents();
    ExtractAll();
    const std::vector<std::string> expected = {"before a.txt", "status a.txt",  "done a.txt",   "after a.txt",
                                               "before b.txt", "replace b.txt", "status b.txt", "done b.txt",
                                               "after b.txt"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(ReadAll(Out() / "b.txt"), Text("bbb"));  // truncated, then written
}

TEST_F(ExtractTest, ProgressReportsEveryBlockAndEndsAtOneHundredPercent) {
    ArchiveBuilder builder;
    // 2 * 8192 + 100 is 16,484 bytes, decoded as two full blocks and one of 100: three block
    // statuses and then the end-of-file status. The 50 bytes of small.bin make one block.
    builder.Add("big.bin", Pattern(2 * 8192 + 100, 3)).Add("small.bin", Pattern(50, 4));
    Prepare(builder);
    RecordEvents();
    ExtractAll();
    const std::vector<std::string> expected = {"status big.bin", "status big.bin", "status big.bin", "done big.bin",
                                               "status small.bin", "done small.bin"};
    std::vector<std::string> statusEvents;
    for (const auto& e : events)
        if (e.rfind("status", 0) == 0 || e.rfind("done", 0) == 0) statusEvents.push_back(e);
    EXPECT_EQ(statusEvents, expected);
    for (std::size_t i = 1; i < statuses.size(); ++i) EXPECT_GE(statuses[i].TotalBytesDone, statuses[i - 1].TotalBytesDone);
    const TlzhFileStats& last = statuses.back();
    EXPECT_TRUE(last.FileDone);
    EXPECT_EQ(last.FilePercent, 100);
    EXPECT_EQ(last.TotalPercent, 100);
    EXPECT_EQ(last.TotalBytesDone, last.TotalCompressed);
    // Entries 0 to 2 are the blocks of big.bin, so 3 is its end-of-file status. Progress is
    // counted in compressed bytes, which is why it must end at CompressedSize and not at 16,484.
    EXPECT_EQ(statuses[3].FileBytesDone, statuses[3].CompressedSize);
    // GetFileStats afterwards starts the running figures again.
    const TlzhFileStats second = c.GetFileStats(1);
    EXPECT_EQ(second.TotalBytesDone, 0);
    EXPECT_EQ(second.FileName, "small.bin");
}

// A kept file produces neither a replace event nor a block status. The end-of-file status still
// adds the member's whole compressed size; without that the total would not reach 100 percent when
// files are left in place.
TEST_F(ExtractTest, OwNeverKeepsTheTargetButMovesProgressPastIt) {
    Prepare(ArchiveBuilder().Add("a.txt", Pattern(9000, 5)));
    fs::create_directories(Out());
    WriteAll(Out() / "a.txt", Text("old"));
    c.Overwrite = owNever;
    RecordEvents();
    ExtractAll();
    EXPECT_EQ(ReadAll(Out() / "a.txt"), Text("old"));
    const std::vector<std::string> expected = {"before a.txt", "done a.txt", "after a.txt"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(statuses[0].FilePercent, 100);
    EXPECT_EQ(statuses[0].FileBytesDone, statuses[0].CompressedSize);
    EXPECT_EQ(statuses[0].TotalBytesDone, statuses[0].CompressedSize);
    EXPECT_EQ(statuses[0].TotalPercent, 100);
}

// The stored date is compared in full, while the file's date has passed through the packed form. A
// member dated 10:20:31 is therefore newer than a file at 10:20:30 and replaces it, even if that
// file came from the same archive. Equal dates keep the file.
TEST_F(ExtractTest, OwDateReplacesOnlyAStrictlyOlderFileAtTwoSecondResolution) {
    const auto at = [](int second, int ms) { return EncodeDateTime({2021, 6, 15, 10, 20, second, ms}); };
    const struct {
        const char* what;
        double stored;
        double existing;
        bool replaced;
    } cases[] = {
        {"same even second", at(30, 0), at(30, 0), false},
        {"stored odd second, as a previous extraction leaves it", at(31, 0), at(30, 0), true},
        {"stored fraction of a second", at(30, 500), at(30, 0), true},
        {"existing file newer", at(30, 0), at(32, 0), false},
        {"existing file older", at(32, 0), at(30, 0), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        Prepare(ArchiveBuilder().Add("a.txt", Text("archived"), row.stored));
        fs::create_directories(Out());
        {
            // The inner scope closes the stream before Extract has to replace the file. The date
            // is set after the contents, since writing them later would change it again.
            WriteAll(Out() / "a.txt", Text("existing"));
            platform::TFileStream existing((Out() / "a.txt").string(), platform::FileMode::OpenReadShared);
            ASSERT_TRUE(existing.SetLastWriteDosDateTime(DateTimeToDosDateTime(row.existing)));
        }
        c.Overwrite = owDate;
        ExtractAll();
        EXPECT_EQ(ReadAll(Out() / "a.txt"), row.replaced ? Text("archived") : Text("existing"));
    }
}

TEST_F(ExtractTest, VersionRulesAgainstAFileWithoutVersionInformation) {
    // The target is plain text, so its version counts as empty. These dates count in days, so
    // EvenSecondDate() + 1 is one day later, and the target gets EvenSecondDate() itself: the
    // third row is newer and replaces, the fourth is equal and does not.
    const struct {
        TOverwriteType rule;
        const char* stored;
        double storedDate;
        bool replaced;
    } cases[] = {
        {owVersion, "1.0", EvenSecondDate(), true},       // any version beats none
        {owVersion, "", EvenSecondDate(), false},         // both empty: equal
        {owVersionDate, "", EvenSecondDate() + 1, true},  // equal versions: the date decides
        {owVersionDate, "", EvenSecondDate(), false},
    };
    for (const auto& row : cases) {
        Prepare(ArchiveBuilder().Add("a.txt", Text("archived"), row.storedDate, row.stored));
        fs::create_directories(Out());
        {
            WriteAll(Out() / "a.txt", Text("existing"));
            platform::TFileStream existing((Out() / "a.txt").string(), platform::FileMode::OpenReadShared);
            ASSERT_TRUE(existing.SetLastWriteDosDateTime(DateTimeToDosDateTime(EvenSecondDate())));
        }
        c.Overwrite = row.rule;
        ExtractAll();
        EXPECT_EQ(ReadAll(Out() / "a.txt"), row.replaced ? Text("archived") : Text("existing")) << row.stored;
    }
}

TEST_F(ExtractTest, UnknownOverwriteValueFailsForAnExistingTarget) {
    Prepare(ArchiveBuilder().Add("a.txt", Text("a")));
    fs::create_directories(Out());
    WriteAll(Out() / "a.txt", Text("x"));
    c.Overwrite = static_cast<TOverwriteType>(9);
    ListAll();
    try {
        c.Extract();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Overwrite flag is not in [owNever,owAlways,owVersion,owDate,owVersionDate]");
    }
    EXPECT_TRUE(c.Abort);
}

TEST_F(ExtractTest, WrongSizeIsReportedAndTheEarlierFileStays) {
    ArchiveBuilder builder;
    builder.Add("dir\\a.txt", Pattern(5000, 6));
    // The directory now claims 5,001 bytes while the data decodes to 5,000, so the size check
    // fails.
    builder.tweak = [](std::size_t, TFileHeaderRec& rec) { rec.SetOriginalSize(rec.OriginalSize() + 1); };
    Prepare(builder);
    fs::create_directories(Out());
    WriteAll(Out() / "a.txt", Text("earlier"));
    ListAll();
    try {
        c.Extract();
        FAIL();
    } catch (const EQKWrongDecompressedSize& e) {
        EXPECT_EQ(e.FileName, "dir\\a.txt");
    }
    // The old contents survive because the member is decoded into a temporary file, which takes
    // over the target's name once the checks have passed.
    EXPECT_EQ(ReadAll(Out() / "a.txt"), Text("earlier"));
    EXPECT_EQ(OutNames(), std::vector<std::string>{"a.txt"});  // no temporary file left
    EXPECT_TRUE(c.Abort);
    EXPECT_TRUE(c.FilesToProcess().empty());
}

// A message quotes a stored name as text, never as its ANSI bytes: in the
// code page the medium records (the default when it records none), or in the
// one the host chose. Windows reads names in its own code page.
TEST_F(ExtractTest, MessagesQuoteStoredNamesAsText) {
    // The size is raised by one simply to make Extract raise an exception that quotes the name.
    // Byte FC is one letter in 1252 and another in 1251, so the UTF-8 text reveals which code page
    // was used.
    ArchiveBuilder builder;
    builder.Add("Einf\xFChrung.txt", Pattern(5000, 6));
    builder.tweak = [](std::size_t, TFileHeaderRec& rec) { rec.SetOriginalSize(rec.OriginalSize() + 1); };
    Prepare(builder);
    const struct {
        int codePage;  // 0: the component's own choice
        std::string quoted;
    } cases[] = {
        {0, "Einf\xC3\xBChrung.txt"},     // u with diaeresis in 1252
        {1251, "Einf\xD1\x8Chrung.txt"},  // soft sign in 1251
    };
    for (const auto& row : cases) {
        if (row.codePage != 0 && platform::SystemHasAnsiCodePage()) continue;
        // The chosen names stay with the component, so the default row has to come first. ListAll
        // is needed in each round because the failed Extract empties the list.
        if (row.codePage != 0) c.SetNames(ArchiveNames(row.codePage));
        ListAll();
        try {
            c.Extract();
            FAIL();
        } catch (const EQKWrongDecompressedSize& e) {
            EXPECT_EQ(e.FileName, row.quoted);
            EXPECT_NE(std::string(e.what()).find("The file is " + row.quoted), std::string::npos) << e.what();
        }
    }
}

TEST_F(ExtractTest, DateWithoutAPackedFormCannotBeSetOnAnyPlatform) {
    // 1899-12-30 converts to the packed value 0, which names no day: the
    // extraction fails alike on Windows and POSIX, before the file is in place.
    Prepare(ArchiveBuilder().Add("old.txt", Text("old"), 0.0));
    ListAll();
    try {
        c.Extract();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Cannot set the date of the file just extracted.");
    }
    // OutNames gives an empty list for a missing folder as well as for an empty one; either way
    // neither the member nor a temporary file is left.
    EXPECT_TRUE(OutNames().empty());
}

TEST_F(ExtractTest, FailurePartWayKeepsEarlierFilesAndTouchesNoLaterOne) {
    Prepare(ArchiveBuilder().Add("a.txt", Text("a")).Add("c.txt", Text("c")));
    // The list is worked through in order: a.txt is written, the second entry fails, c.txt is not
    // reached. Lookup uses the part before the semicolon, but the exception carries the whole list
    // entry.
    c.SetFilesToProcess({"a.txt", "missing.txt;extra", "c.txt"});
    try {
        c.Extract();
        FAIL();
    } catch (const EQKFHFileNotInArchive& e) {
        EXPECT_EQ(e.FileName, "missing.txt;extra");
    }
    EXPECT_EQ(ReadAll(Out() / "a.txt"), Text("a"));
    EXPECT_FALSE(fs::exists(Out() / "c.txt"));
    EXPECT_TRUE(c.Abort);
    EXPECT_TRUE(c.FilesToProcess().empty());
}

TEST_F(ExtractTest, AbortFromOnStatusStopsAtTheNextBlockAndEndsQuietly) {
    ArchiveBuilder builder;
    builder.Add("big.bin", Pattern(3 * 8192, 7)).Add("next.bin", Text("n"));
    Prepare(builder);
    RecordEvents();
    // This replaces the handler that RecordEvents installed, so it must come after that call.
    // Abort is set in the first of three blocks; the second block is not reported, and neither
    // done nor after follows.
    c.OnStatus = [this](TQarvCompress& qc, const TlzhFileStats& s) {
        events.push_back("status " + s.FileName);
        qc.Abort = true;
    };
    ExtractAll();  // returns normally
    const std::vector<std::string> expected = {"before big.bin", "status big.bin", "aborted"};
    EXPECT_EQ(events, expected);
    // Neither the stopped member nor its temporary file is left.
    EXPECT_TRUE(OutNames().empty());
    EXPECT_TRUE(c.Abort);
    EXPECT_TRUE(c.FilesToProcess().empty());
}

TEST_F(ExtractTest, EAbortFromAHandlerEndsQuietlyWithoutOnAborted) {
    Prepare(ArchiveBuilder().Add("a.txt", Text("a")));
    RecordEvents();
    // The throwing handler takes the place of the recording one, so an empty event list shows that
    // nothing later ran, OnAborted included. Abort stays false, in contrast to a stop through the
    // flag or an error.
    c.OnBeforeExtracting = [](TQarvCompress&, const TlzhFileStats&) { throw EAbort(); };
    ExtractAll();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(c.Abort);
}

TEST_F(ExtractTest, ListEntryWithSemicolonTakesTheStoredLetters) {
    Prepare(ArchiveBuilder().Add("Setup.exe", Text("s")));
    c.FilesToProcess().push_back("SETUP.EXE;whatever");
    c.Extract();
    std::vector<std::string> names;
    // The folder is listed because a test for existence would also accept SETUP.EXE on a file
    // system that ignores case.
    for (const auto& entry : fs::directory_iterator(Out())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Setup.exe"});
}

TEST_F(ExtractTest, EmptyListReadsTheDirectoryAndFiresNothing) {
    Prepare(ArchiveBuilder().Add("a.txt", Text("a")));
    RecordEvents();
    // An empty list means no files, not all files, and the extraction directory is not even
    // created.
    c.Extract();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(c.HeadersLoaded());
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(ExtractTest, SkippedFileIsNeitherWrittenNorReported) {
    Prepare(ArchiveBuilder().Add("a.txt", Text("a")).Add("b.txt", Text("b")));
    RecordEvents();
    c.OnBeforeExtracting = [this](TQarvCompress& qc, const TlzhFileStats& s) {
        events.push_back("before " + s.FileName);
        // The flag is set to false for b.txt as well as to true for a.txt. The skipped member gets
        // its before event and nothing more, not even the end-of-file status that a file kept by
        // owNever gets.
        qc.SetSkipFile(s.FileName == "a.txt");
    };
    ExtractAll();
    EXPECT_FALSE(fs::exists(Out() / "a.txt"));
    const std::vector<std::string> expected = {"before a.txt", "before b.txt", "status b.txt", "done b.txt",
                                               "after b.txt"};
    EXPECT_EQ(events, expected);
}

// A host is told where each member went instead of rebuilding the path from
// the extraction rules: the last part of the stored name, a target name the
// host gave, nothing for a file left in place or only tested.
TEST_F(ExtractTest, EventsTellWhereEachMemberWasWritten) {
    Prepare(ArchiveBuilder()
                .Add("setup.exe", Pattern(9000, 6))
                .Add("docs\\manual.txt", Text("m"))
                .Add("kept.txt", Text("k"))
                .Add("renamed.txt", Text("r")));
    fs::create_directories(Out());
    WriteAll(Out() / "kept.txt", Text("old"));
    c.Overwrite = owNever;
    std::vector<std::string> seen;
    const auto note = [&](const char* what, const TlzhFileStats& s) {
        seen.push_back(std::string(what) + " " + s.FileName + " -> " + s.WrittenPath);
    };
    c.OnBeforeExtracting = [&](TQarvCompress& qc, const TlzhFileStats& s) {
        note("before", s);
        // Set in the before event, the new name replaces the last part of the path: renamed.txt
        // keeps its stored name in the events and arrives as out/other.txt.
        if (s.FileName == "renamed.txt") qc.SetDestName("other.txt");
    };
    c.OnStatus = [&](TQarvCompress&, const TlzhFileStats& s) {
        if (s.FileDone) note("done", s);
        else EXPECT_EQ(s.WrittenPath, "") << s.FileName << " is not in place while it is decoded";
    };
    c.OnAfterExtracting = [&](TQarvCompress&, const TlzhFileStats& s) { note("after", s); };
    ExtractAll();

    const std::string setup = (Out() / "setup.exe").string();
    const std::string manual = (Out() / "manual.txt").string();
    const std::string other = (Out() / "other.txt").string();
    const std::vector<std::string> expected = {
        "before setup.exe -> ",          "done setup.exe -> " + setup,          "after setup.exe -> " + setup,
        "before docs\\manual.txt -> ",   "done docs\\manual.txt -> " + manual,  "after docs\\manual.txt -> " + manual,
        "before kept.txt -> ",           "done kept.txt -> ",                   "after kept.txt -> ",
        "before renamed.txt -> ",        "done renamed.txt -> " + other,        "after renamed.txt -> " + other,
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ReadAll(other), Text("r"));
    EXPECT_EQ(c.GetFileStats(0).WrittenPath, "") << "the directory's statistics name no extraction";

    // Only tested: nothing was written anywhere.
    seen.clear();
    c.TestOnly = true;
    c.FilesToProcess().push_back("setup.exe");
    c.Extract();
    EXPECT_EQ(seen, (std::vector<std::string>{"before setup.exe -> ", "done setup.exe -> ", "after setup.exe -> "}));
}

TEST_F(ExtractTest, MissingTargetLevelsAreCreated) {
    Prepare(ArchiveBuilder().Add("a.txt", Text("a")));
    // Prepare sets ExtractDirectory to out/, so the deeper path has to be assigned after it. None
    // of the three levels exists yet.
    c.ExtractDirectory = (Out() / "one" / "two").string();
    ExtractAll();
    EXPECT_EQ(ReadAll(Out() / "one" / "two" / "a.txt"), Text("a"));
}

TEST_F(ExtractTest, StoredPathsCannotLeaveTheExtractDirectory) {
    // Backslash, slash and colon all end a path part, and just the last part is used: C:evil3.txt
    // becomes evil3.txt. When that part is empty, . or .., as in dir/.. or a:.., no file name is
    // left and the member is refused.
    const struct {
        const char* stored;
        const char* target;  // nullptr: refused
    } cases[] = {
        {"..\\..\\evil1.txt", "evil1.txt"}, {"../../evil2.txt", "evil2.txt"}, {"C:evil3.txt", "evil3.txt"},
        {"/abs/evil4.txt", "evil4.txt"},    {"dir/..", nullptr},              {"..", nullptr},
        {".", nullptr},                     {"sub\\", nullptr},               {"a:..", nullptr},
    };
    // The sentinel lies beside out/, where a single .. would lead. The listing at the end must
    // show nothing but the three known names, and the sentinel must be unchanged.
    WriteAll(dir / "sentinel", Text("untouched"));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored);
        Prepare(ArchiveBuilder().Add(row.stored, Text("payload")));
        if (row.target) {
            ExtractAll();
            EXPECT_EQ(ReadAll(Out() / row.target), Text("payload"));
        } else {
            ListAll();
            EXPECT_THROW(c.Extract(), EQKCouldNotCreateFile);
        }
    }
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(dir.Path())) top.push_back(entry.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"out", "sentinel", "src"}));
    EXPECT_EQ(ReadAll(dir / "sentinel"), Text("untouched"));
}

// A medium that keeps its folders: each member lands under its whole stored
// path, made below the extraction folder; a hostile path fails its member
// with nothing written outside, with one thread and with decoders ahead.
TEST_F(ExtractTest, KeptFoldersAreRebuiltAndHostilePathsNeverLeaveTheFolder) {
    const struct {
        const char* stored;
        const char* target;  // relative to out/, '/' between parts; nullptr: refused
    } cases[] = {
        {"x86\\foo.dll", "x86/foo.dll"}, {"x64/foo.dll", "x64/foo.dll"}, {"a\\b/c\\d.txt", "a/b/c/d.txt"},
        {"..\\evil.txt", nullptr},       {"../evil.txt", nullptr},       {"a\\..\\..\\evil.txt", nullptr},
        {"C:evil.txt", nullptr},          {"\\abs.txt", nullptr},         {"/abs.txt", nullptr},
        {"a\\\\b.txt", nullptr},          {"a\\.\\b.txt", nullptr},        {"CON\\b.txt", nullptr},
        {"a\\aux.txt", nullptr},          {"a.\\b.txt", nullptr},         {"a \\b.txt", nullptr},
        {"a\\b\x01.txt", nullptr},
    };
    WriteAll(dir / "sentinel", Text("untouched"));
    for (const int threads : {1, 4}) {
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(row.stored) + " threads " + std::to_string(threads));
            fs::remove_all(Out());
            // A second member beside it keeps the decoders ahead busy.
            Prepare(ArchiveBuilder().Add("first.txt", Text("first")).Add(row.stored, Text("payload")));
            c.KeepFolders = true;
            c.DecodeThreads = threads;
            ListAll();
            if (row.target) {
                c.Extract();
                EXPECT_EQ(ReadAll(Out() / row.target), Text("payload"));
            } else {
                EXPECT_THROW(c.Extract(), EQKCouldNotCreateFile);
            }
        }
    }
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(dir.Path())) top.push_back(entry.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"out", "sentinel", "src"}));
    EXPECT_EQ(ReadAll(dir / "sentinel"), Text("untouched"));
}

#ifndef _WIN32
// A link planted where a member's folder belongs is never followed: the
// member fails, and nothing arrives where the link leads.
TEST_F(ExtractTest, KeptFoldersAreNeverMadeThroughAPlantedLink) {
    fs::create_directories(dir / "elsewhere");
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        fs::remove_all(Out());
        Prepare(ArchiveBuilder().Add("first.txt", Text("first")).Add("lib\\evil.so", Text("payload")));
        fs::create_directories(Out());
        fs::create_directory_symlink(dir / "elsewhere", Out() / "lib");
        c.KeepFolders = true;
        c.DecodeThreads = threads;
        ListAll();
        try {
            c.Extract();
            FAIL() << "extracted through a link";
        } catch (const EQKCouldNotCreateFile& e) {
            EXPECT_EQ(e.Reason, "lib: A symbolic link is in the way");
        }
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    }
}
#endif

// Listed as the loader lists a medium, members whose whole stored paths
// differ in letter case alone are looked up as the first of them, which
// arrives once; the same file name in another folder is a file of its own.
TEST_F(ExtractTest, KeptFoldersLookUpCaseTwinsByTheirWholePath) {
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        fs::remove_all(Out());
        Prepare(ArchiveBuilder()
                    .Add("a\\X.txt", Text("first"))
                    .Add("A\\x.TXT", Text("twin"))
                    .Add("b\\X.txt", Text("other folder")));
        c.KeepFolders = true;
        c.DecodeThreads = threads;
        ExtractAll();
        EXPECT_EQ(OutNames(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(ReadAll(Out() / "a" / "X.txt"), Text("first"));
        EXPECT_EQ(ReadAll(Out() / "b" / "X.txt"), Text("other folder"));
    }
}

TEST_F(ExtractTest, FolderAtTheTargetIsNamedAsTheReason) {
    Prepare(ArchiveBuilder().Add("a.txt", Text("a")));
    // A folder with the target's name must not give way to a file. The path goes into Message and
    // the system's cause into Reason, and the folder is still the sole entry afterwards.
    fs::create_directories(Out() / "a.txt");
    ListAll();
    try {
        c.Extract();
        FAIL();
    } catch (const EQKCouldNotCreateFile& e) {
        EXPECT_EQ(e.Message, "Could not create the file " + (Out() / "a.txt").string());
        EXPECT_EQ(e.Reason, "Is a directory");
    }
    EXPECT_EQ(OutNames(), std::vector<std::string>{"a.txt"});
}

#ifndef _WIN32
TEST_F(ExtractTest, DateRuleNamesWhyTheExistingFileCannotBeRead) {
    Prepare(ArchiveBuilder().Add("a.txt", Text("archived")));
    fs::create_directories(Out());
    // A FIFO passes an existence check, so the date rule goes on to read its date. An ordinary
    // blocking open for reading would wait for a writer, and the test would hang instead of
    // getting an error.
    ASSERT_EQ(mkfifo((Out() / "a.txt").c_str(), 0644), 0);  // exists, but opens as no regular file
    c.Overwrite = owDate;
    ListAll();
    try {
        c.Extract();
        FAIL();
    } catch (const EQKCouldNotReadFileDate& e) {
        EXPECT_EQ(std::string(e.what()), "Could not read the date of the file " + (Out() / "a.txt").string() +
                                             ": Not a regular file");
    }
}

TEST_F(ExtractTest, HardLinkAtTheTargetIsReplacedNotWrittenThrough) {
    WriteAll(dir / "outside.txt", Text("outside"));
    Prepare(ArchiveBuilder().Add("a.txt", Text("payload")));
    fs::create_directories(Out());
    // Both names now refer to one file. Truncating and writing the target would change outside.txt
    // too; putting a new file under the name a.txt breaks the link and leaves the other name its
    // contents.
    fs::create_hard_link(dir / "outside.txt", Out() / "a.txt");
    ExtractAll();
    EXPECT_EQ(ReadAll(Out() / "a.txt"), Text("payload"));
    EXPECT_EQ(ReadAll(dir / "outside.txt"), Text("outside"));
}

TEST_F(ExtractTest, SymbolicLinkAtTheTargetIsNotFollowed) {
    WriteAll(dir / "outside.txt", Text("outside"));
    for (const char* link : {"to_file.txt", "dangling.txt"}) {
        SCOPED_TRACE(link);
        Prepare(ArchiveBuilder().Add(link, Text("payload")));
        fs::create_directories(Out());
        // The dangling link matters because an existence check that follows links calls the target
        // free, and creating the file through it would make nowhere.txt. Both links must be
        // refused, unlike the hard link, which is replaced.
        fs::create_symlink(std::string(link) == "dangling.txt" ? dir / "nowhere.txt" : dir / "outside.txt", Out() / link);
        ListAll();
        EXPECT_THROW(c.Extract(), EQKCouldNotCreateFile);
    }
    EXPECT_EQ(ReadAll(dir / "outside.txt"), Text("outside"));
    EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
}
#endif

}  // namespace
}  // namespace qarv::test
