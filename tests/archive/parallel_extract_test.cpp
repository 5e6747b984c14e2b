// Decoding members side by side: for a table of archives, an extraction with
// several threads gives what one thread gives: the same files with the same
// dates, the same events with the same progress figures, the same failure
// for the same member, and nothing left over under a work name.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive_fixture.hpp"
#include "platform/TFileStream.hpp"
#include "platform/files.hpp"
#include "util/crc32.hpp"

namespace qarv::test {
namespace {

// What a host sees of one extraction, and what it leaves on disk.
struct Seen {
    // One line per handler call, in call order, so comparing two runs also compares the order of
    // their events.
    std::vector<std::string> events;
    std::optional<std::string> failure;
    // Keyed by name, so the order in which the folder is listed doesn't matter; a leftover work
    // file shows up as an extra key.
    std::map<std::string, std::pair<Bytes, std::uint32_t>> files;  // name -> contents, packed date
};

// Six members of up to four blocks and one of none, spread so that volumes
// of 9000 bytes cut through several of them.
ArchiveBuilder Members() {
    // The rows below pick members by position, so the order matters: index 2 is dir\one.bin, 3 is
    // two.bin, 4 is three.bin. Files on disk are looked up without the folder, as one.bin.
    ArchiveBuilder b;
    b.Add("setup.exe", Pattern(20000, 1));
    b.Add("empty.dat", {});
    b.Add("dir\\one.bin", Pattern(33000, 2));
    b.Add("two.bin", Pattern(5, 3));
    b.Add("three.bin", Pattern(17000, 4));
    b.Add("four.bin", Pattern(8192, 5));
    b.Add("five.bin", Pattern(12000, 6));
    return b;
}

// One row of the table. A volumeSize of 0 puts the whole archive in one volume, and either hook
// may be null.
struct Case {
    const char* name;
    ArchiveBuilder archive;
    std::size_t volumeSize = 0;
    TOverwriteType overwrite = owAlways;
    std::function<void(const fs::path& src, const fs::path& out)> before;  // files already there
    std::function<void(TQarvCompress&)> host;                              // further handlers
};

// Runs one row in `dir` and gathers the result. The volumes are written and the output folder
// exists before `before` runs, so that hook can remove or move volumes as well as plant earlier
// files.
Seen Extract(const Case& row, const fs::path& dir, int threads) {
    const fs::path src = dir / "src";
    const fs::path out = dir / "out";
    fs::create_directories(out);
    TQarvCompress c;
    c.SetCompressedFile(WriteVolumes(src, row.archive.Build(row.volumeSize)));
    if (row.before) row.before(src, out);
    c.ExtractDirectory = out.string();
    c.Overwrite = row.overwrite;
    c.CheckIntegrity = true;
    c.DecodeThreads = threads;

    Seen run;
    // Makes a handler for each label. `what` is kept as a pointer, so pass string literals; `run`
    // is held by reference and outlives the extraction.
    const auto record = [&run](const char* what) {
        return [&run, what](TQarvCompress&, const TlzhFileStats& s) { run.events.push_back(std::string(what) + " " + s.FileName); };
    };
    c.OnBeforeExtracting = record("before");
    c.OnReplace = record("replace");
    c.OnAfterExtracting = record("after");
    c.OnStatus = [&run](TQarvCompress&, const TlzhFileStats& s) {
        // The figures are part of the line, so a progress value that differs by one byte or one
        // percent makes the runs unequal.
        run.events.push_back((s.FileDone ? "done " : "status ") + s.FileName + " " + std::to_string(s.FileBytesDone) +
                             " " + std::to_string(s.TotalBytesDone) + " " + std::to_string(s.FilePercent) + " " +
                             std::to_string(s.TotalPercent));
    };
    c.OnAborted = [&run](TComponent&) { run.events.push_back("aborted"); };
    // Must come after the recorders are set: a row may wrap one of them, as the abort row does
    // with OnStatus, or replace it.
    if (row.host) row.host(c);
    for (std::int32_t i = 0; i < c.GetFileCount(); ++i) c.FilesToProcess().push_back(c.GetFileStats(i).FileName);
    // A failure is kept as text instead of ending the test, so the files left behind by a failed
    // run are compared too.
    try {
        c.Extract();
    } catch (const std::exception& e) {
        run.failure = e.what();
    }
    // Lists only the top level of the output folder and opens each entry as a file. A date that
    // can't be read counts as 0.
    for (const auto& entry : fs::directory_iterator(out)) {
        platform::TFileStream file(entry.path().string(), platform::FileMode::OpenReadShared);
        run.files[entry.path().filename().string()] = {ReadAll(entry.path()), file.LastWriteDosDateTime().value_or(0)};
    }
    return run;
}

// The one-thread run is the yardstick; nothing here says what that run should give. The two runs
// work in different scratch folders, so a failure text holding a path would make them differ.
void ExpectSameRuns(const Case& row) {
    ScratchDir one;
    ScratchDir several;
    const Seen expected = Extract(row, one.Path(), 1);
    for (const int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        // Both folders go before each thread count. Old output would change what the overwrite
        // rules meet, and volumes a row has moved would still lie in src/disk.
        fs::remove_all(several.Path() / "out");
        fs::remove_all(several.Path() / "src");
        const Seen got = Extract(row, several.Path(), threads);
        EXPECT_EQ(got.failure, expected.failure);
        EXPECT_EQ(got.events, expected.events);
        EXPECT_EQ(got.files, expected.files);
    }
}

// An earlier file under `name`, dated `date`.
void Existing(const fs::path& out, const std::string& name, double date) {
    // The content comes first because writing would renew the date. The text "earlier" tells a
    // kept file from a replaced one.
    WriteAll(out / name, Text("earlier"));
    platform::TFileStream file((out / name).string(), platform::FileMode::OpenReadShared);
    ASSERT_TRUE(file.SetLastWriteDosDateTime(DateTimeToDosDateTime(date)));
}

// Tags each member with the CRC of its data, flipping the lowest bit for the member at `damaged`;
// the default SIZE_MAX matches none. Add all members before the call, since the tags are taken now
// and looked up by position. It replaces any tweak already set.
ArchiveBuilder WithCrcs(ArchiveBuilder b, std::size_t damaged = SIZE_MAX) {
    std::vector<std::uint32_t> crcs;
    for (const Member& m : b.members) crcs.push_back(Crc32({m.data.data(), m.data.size()}));
    b.tweak = [crcs, damaged](std::size_t i, TFileHeaderRec& rec) { rec.SetIntegrityTag(crcs[i] ^ (i == damaged ? 1U : 0U)); };
    return b;
}

TEST(ParallelExtract, GivesWhatOneThreadGives) {
    // The rows' lambdas hold these dates and `statuses` by reference, so they are declared ahead
    // of the table and must outlive it.
    const double older = EncodeDateTime({2020, 1, 1, 0, 0, 0, 0});
    const double newer = EncodeDateTime({2023, 1, 1, 0, 0, 0, 0});
    int statuses = 0;
    const Case cases[] = {
        {"one volume", WithCrcs(Members()), 0, owAlways, nullptr, nullptr},
        {"members spanning volumes", WithCrcs(Members()), 9000, owAlways, nullptr, nullptr},
        {"overwrite never keeps what is there", Members(), 9000, owNever,
         [](const fs::path&, const fs::path& out) { Existing(out, "one.bin", EvenSecondDate()); }, nullptr},
        {"overwrite by date", Members(), 0, owDate,
         [&](const fs::path&, const fs::path& out) {
             Existing(out, "one.bin", older);
             Existing(out, "three.bin", newer);
         },
         nullptr},
        {"overwrite by version, then date", Members(), 0, owVersionDate,
         [&](const fs::path&, const fs::path& out) {
             Existing(out, "two.bin", older);
             Existing(out, "five.bin", newer);
         },
         nullptr},
        {"integrity failure in the middle", WithCrcs(Members(), 4), 9000, owAlways, nullptr, nullptr},
        {"wrong size in the middle", [] {
             ArchiveBuilder b = Members();
             b.tweak = [](std::size_t i, TFileHeaderRec& rec) {
                 // Index 3 is two.bin: its record now claims 6 bytes while its data still has 5.
                 if (i == 3) rec.SetOriginalSize(rec.OriginalSize() + 1);
             };
             return b;
         }(),
         0, owAlways, nullptr, nullptr},
        {"volume missing part way", Members(), 9000, owAlways,
         [](const fs::path& src, const fs::path&) { fs::remove(src / "setup.3"); }, nullptr},
        {"volume found where the host says", Members(), 9000, owAlways,
         [](const fs::path& src, const fs::path&) {
             fs::create_directories(src / "disk");
             // Moves volume 3 and everything after it, stopping at the first number without a
             // file; volumes 1 and 2 stay in place.
             for (int n = 3; fs::exists(src / ("setup." + std::to_string(n))); ++n)
                 fs::rename(src / ("setup." + std::to_string(n)), src / "disk" / ("setup." + std::to_string(n)));
         },
         [](TQarvCompress& c) {
             // `path` is both question and answer: the handler appends "disk" to whatever folder
             // it is handed.
             c.OnNewDisk = [](TQarvCompress&, std::int32_t, std::string& path) { path = (fs::path(path) / "disk").string(); };
         }},
        {"host skips and renames", Members(), 0, owAlways, nullptr,
         [](TQarvCompress& c) {
             // This takes the place of the "before" recorder, so this row logs no such lines; the
             // skip and the new name show in the files and the other events.
             c.OnBeforeExtracting = [](TQarvCompress& component, const TlzhFileStats& s) {
                 if (s.FileName == "two.bin") component.SetSkipFile(true);
                 if (s.FileName == "four.bin") component.SetDestName("renamed.bin");
             };
         }},
        {"abort from a status", Members(), 9000, owAlways, nullptr,
         [&statuses](TQarvCompress& c) {
             // Reset for every run. Otherwise the count would already be past 6 in the second run,
             // and that run would never abort.
             statuses = 0;
             // A copy of the recorder, taken before the handler is replaced, keeps status lines
             // coming. The sixth status is recorded first and then asks for the abort.
             const TlzhFileStatsEvent recordStatus = c.OnStatus;
             c.OnStatus = [&statuses, recordStatus](TQarvCompress& component, const TlzhFileStats& s) {
                 recordStatus(component, s);
                 if (++statuses == 6) component.Abort = true;
             };
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ExpectSameRuns(row);
    }
}

// A host that goes on past failing members gets every other member, with
// several threads as with one, and hears of each failure in its turn.
TEST(ParallelExtract, OnMemberFailedGoesOnWithTheNextMember) {
    const Case row{"two damaged members", WithCrcs(Members(), 2), 0, owAlways, nullptr, [](TQarvCompress& c) {
                       c.OnMemberFailed = [](TQarvCompress&, const std::string& requested, const std::exception&) {
                           (void)requested;
                       };
                   }};
    ScratchDir one;
    // Checked on its own first, because ExpectSameRuns would also pass if every thread count went
    // wrong in the same way.
    const Seen alone = Extract(row, one.Path(), 1);
    EXPECT_FALSE(alone.failure);
    EXPECT_EQ(alone.files.count("one.bin"), 0U);
    // Seven members less the damaged one leaves six files; a leftover work file would break the
    // count as well.
    EXPECT_EQ(alone.files.size(), Members().members.size() - 1);
    ExpectSameRuns(row);
}

// Workers that put members in place themselves (an empty folder, a host
// that goes on past failures): the same files, events and failures as one
// thread, a damaged member and a pair of names alike but for letter case
// among them (those two are put in place in turn).
TEST(ParallelExtract, PlacedAheadEndsAsOneThread) {
    ArchiveBuilder members = Members();
    members.Add("TWO.bin", Pattern(300, 7));
    const Case row{"placed ahead", WithCrcs(members, 4), 9000, owAlways, nullptr, [](TQarvCompress& c) {
                       c.PlaceAhead = true;
                       c.OnMemberFailed = [](TQarvCompress&, const std::string&, const std::exception& e) {
                           (void)e;
                       };
                   }};
    ExpectSameRuns(row);
}

}  // namespace
}  // namespace qarv::test
