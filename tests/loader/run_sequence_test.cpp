// The run sequence of the loader form against recording fakes: what is
// extracted, what is started, what the window shows, which message the user
// sees and what is never done after a failure.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>

#include "archive/component/medium_check.hpp"
#include "loader/installer_host.hpp"
#include "loader_test_support.hpp"
#include "platform/directories.hpp"
#include "platform/process_wait.hpp"

namespace qarv::test {
namespace {

// How the room message names the setting that chooses the temporary folder here.
std::string RoomVariable() {
    const std::string_view variable = platform::kTemporaryFolderVariable;
    return variable.empty() ? std::string() : " (" + std::string(variable) + ")";
}

// A failed run must produce these three events in this order and no others, since the tests
// compare the whole list. A run that succeeds stays at "repaint" alone, so one extra event is
// enough to tell the two apart.
const std::vector<std::string> kFailedWindow = {"repaint", "progress hidden", "button shown"};

using RunSequence = LoaderFixture;

// The record a loader keeps of `volumes` in `form`: whole parts as loaders
// made before wrote it; block lists with the program at `programPath`
// carrying the lists behind a stand-in image, as a medium's loader is made.
Bytes RecordOf(const std::vector<std::string>& volumes, RecordForm form, const fs::path& programPath) {
    if (form == RecordForm::WholeParts) {
        MediumManifest record{MediumKind::Volumes, 0, {}};
        for (const std::string& volume : volumes) {
            const Bytes bytes = ReadAll(volume);
            record.Parts.push_back({bytes.size(), Sha256Of(bytes)});
        }
        return EncodeMediumManifest(record);
    }
    const Outcome<MeasuredMedium> measured = MeasureVolumes(volumes);
    EXPECT_TRUE(measured) << measured.Reason();
    Bytes program(300, 0x90);
    MediumManifest record = measured->Manifest;
    record.BlockListsOffset = program.size();
    program.insert(program.end(), measured->BlockLists.begin(), measured->BlockLists.end());
    WriteAll(programPath, program);
    return EncodeMediumManifest(record);
}

const char* FormName(RecordForm form) { return form == RecordForm::WholeParts ? "whole parts" : "block lists"; }

TEST_F(RunSequence, ExtractsEveryMemberStartsTheFirstAndTerminates) {
    // Together the members hold 50,002 bytes, nearly all of it noise that hardly packs, against
    // 16,384 bytes for a volume. The run therefore has to cross from one volume to the next, and
    // the assertion below stops the test if it would not.
    const std::vector<Member> members = {
        {"INSTALL.EXE", Noise(30000, 1)}, {"DATA.BIN", Noise(20000, 2)}, {"README.TXT", {'h', 'i'}}};
    WriteMedium(members, 16 * 1024);
    ASSERT_GE(Volumes.size(), 2u) << "the medium should span volumes";

    Activate();

    // The text after << is evaluated only when the expectation fails, and then the list has at
    // least one entry. That is why front() may be called here although the list is expected to be
    // empty; the same form is used throughout.
    EXPECT_TRUE(App.Shown.empty()) << App.Shown.front();
    for (const Member& member : members) EXPECT_EQ(ReadAll(TempFile(member.Name)), member.Data) << member.Name;
    ASSERT_EQ(Platform.Started.size(), 1u);
    const platform::ProgramStart& start = Platform.Started.front();
    EXPECT_EQ(start.Program, TempFile("INSTALL.EXE"));
    EXPECT_EQ(start.Argument, Medium.string());
    const std::string quotedInstaller = std::string(1, '"') + TempFile("INSTALL.EXE") + '"';
    // The program is quoted even when it needs no quotes, while the medium's path follows bare
    // after one space. An argument is quoted only when it calls for it, as the test with further
    // arguments shows.
    EXPECT_EQ(start.CommandLine, quotedInstaller + ' ' + Medium.string());
    EXPECT_EQ(App.TerminateRequests, 1);
    EXPECT_EQ(Form.SourceDir(), Medium.string());
    EXPECT_EQ(Form.ExitCode(), kExitStarted);

    // The bar only moves forward and ends full; the window never leaves its
    // running state.
    ASSERT_FALSE(View.Positions.empty());
    // Equal neighbours count as sorted, so the bar may report the same position twice: 0, 40, 40,
    // 100 passes, and 0, 40, 30, 100 does not.
    EXPECT_TRUE(std::is_sorted(View.Positions.begin(), View.Positions.end()));
    EXPECT_EQ(View.Positions.back(), 100);
    EXPECT_EQ(View.StateChanges(), std::vector<std::string>{"repaint"});
    EXPECT_GT(App.MessagePasses, 0) << "the window must be serviced during the extraction";
}

TEST_F(RunSequence, OverwritesFilesOfTheSameNameInTheTemporaryFolder) {
    WriteMedium({{"INSTALL.EXE", Noise(100, 3)}});
    fs::create_directories(Temp);
    // The old file is longer than the new one on purpose: 5,000 bytes against 100. Writing over it
    // without truncating would leave 4,900 old bytes at the end, which the comparison of the whole
    // contents would show.
    WriteAll(TempFile("INSTALL.EXE"), Noise(5000, 4));

    Activate();

    EXPECT_EQ(ReadAll(TempFile("INSTALL.EXE")), Noise(100, 3));
    EXPECT_EQ(Platform.Started.size(), 1u);
}

// The loader's own four failures, each shown with a full stop after it,
// each leaving the window with its shutdown button and starting nothing.
struct LoaderFailure {
    const char* Name;
    const char* Message;
    // Runs in the test body before the activation, so it may write a medium or alter the fake
    // platform. The type is a plain function pointer, so the lambdas given for it cannot capture
    // and must reach everything through the two parameters.
    void (*Arrange)(LoaderFixture&, FakePlatform&);
    // This is compared with the number of requests for a temporary folder, not with the folder's
    // existence. NoTemporaryFolder therefore has true: the folder is asked for once, and the
    // answer is that there is none.
    bool TempFolderCreated;
};

// GoogleTest finds this overload through the argument's namespace and prints the case by its name.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const LoaderFailure& c, std::ostream* out) { *out << c.Name; }

// The fixture already brings in the base class ::testing::Test, so only the parameter interface is
// added. Deriving from TestWithParam as well would give the class a second Test base.
class LoaderFailures : public LoaderFixture, public ::testing::WithParamInterface<LoaderFailure> {};

TEST_P(LoaderFailures, ShowTheirMessageInTheFailedWindow) {
    GetParam().Arrange(*this, Platform);

    Activate();

    // The kMsg constants carry no full stop; it is added when the message is shown. Comparing the
    // whole list also proves that the user sees one message and not a second one after it.
    EXPECT_EQ(App.Shown, std::vector<std::string>{std::string(GetParam().Message) + "."});
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    EXPECT_TRUE(Platform.Started.empty());
    EXPECT_EQ(App.TerminateRequests, 0);
    EXPECT_EQ(Platform.TempRequests, GetParam().TempFolderCreated ? 1 : 0);
    EXPECT_EQ(Form.ExitCode(), kExitFailed) << "a calling script must see the failure";
}

// The last argument turns each case's Name into part of the test's name. GoogleTest accepts only
// letters, digits and underscores there, and the names must differ within the suite, so keep new
// names to one unbroken word.
INSTANTIATE_TEST_SUITE_P(
    Messages, LoaderFailures,
    ::testing::Values(
        LoaderFailure{"NoArchiveInTheCurrentDirectory", kMsgNoArchive,
                      [](LoaderFixture&, FakePlatform&) {}, false},
        LoaderFailure{"NoTemporaryFolder", kMsgNoTempPath,
                      [](LoaderFixture& f, FakePlatform& p) {
                          f.WriteMedium({{"INSTALL.EXE", Noise(10, 5)}});
                          // An empty optional is how the fake says that the system has no
                          // temporary folder to offer. The medium is written first because without
                          // an archive the run would end earlier, with the other message.
                          p.TempPath.reset();
                      },
                      true},
        LoaderFailure{"EmptyDirectory", kMsgNoFiles,
                      [](LoaderFixture& f, FakePlatform&) { f.WriteMedium({}); }, true},
        LoaderFailure{"InstallerGoneAfterExtraction", kMsgNoInstaller,
                      [](LoaderFixture& f, FakePlatform& p) {
                          f.WriteMedium({{"INSTALL.EXE", Noise(10, 6)}});
                          // The file is really unpacked but reported as absent, since Hidden holds
                          // full paths that the fake denies. The path is built with AddBackSlash
                          // so that it has exactly one delimiter before the name, whether or not
                          // TempPath ends in one.
                          p.Hidden.insert(AddBackSlash(p.TempPath.value()) + "INSTALL.EXE");
                      },
                      true}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST_F(RunSequence, EmptyDirectoryStillSetsTheExtractDirectory) {
    WriteMedium({});
    Activate();
    // The directory is handed to the component before the run ends for want of files, and without
    // its trailing delimiter. A change that tested for an empty archive first would leave this
    // property unset.
    EXPECT_EQ(Form.QarvCompress1->ExtractDirectory, RemoveBackSlash(*Platform.TempPath));
}

// Started from a shortcut or a prompt elsewhere, the loader finds setup.1
// beside its own program file; the current directory is still looked at first.
struct ArchivePlace {
    const char* Name;
    bool InCurrentDirectory;
    bool BesideTheProgram;
    const char* UsedFolder;  // "current", "program", or null: the message
};

void PrintTo(const ArchivePlace& c, std::ostream* out) { *out << c.Name; }

class ArchivePlaces : public LoaderFixture, public ::testing::WithParamInterface<ArchivePlace> {};

TEST_P(ArchivePlaces, DecideWhichMediumIsUnpacked) {
    const fs::path programDir = Dir / "program";
    fs::create_directories(programDir);
    // No file is created under this name. Only the folder part matters here, because that is where
    // the second look for setup.1 takes place.
    Platform.ProgramPath = (programDir / "setup").string();
    WriteMedium({{"INSTALL.EXE", Noise(10, 14)}});
    // The copy has to come before the removal, since the file in Medium is its source. For
    // OnlyBesideTheProgram the archive is copied to the program's folder and then deleted from
    // Medium; for Nowhere it is only deleted.
    if (GetParam().BesideTheProgram) fs::copy_file(Medium / "setup.1", programDir / "setup.1");
    if (!GetParam().InCurrentDirectory) fs::remove(Medium / "setup.1");

    Activate();

    if (GetParam().UsedFolder == nullptr) {
        EXPECT_EQ(App.Shown, std::vector<std::string>{std::string(kMsgNoArchive) + "."});
        // The list fixes both the order and the number of looks: the current directory first, then
        // the program's folder, each once. Swapping them would change which medium wins when both
        // folders have one.
        EXPECT_EQ(Platform.FileChecks, (std::vector<std::string>{AddBackSlash(Medium.string()) + "setup.1",
                                                                 AddBackSlash(programDir.string()) + "setup.1"}));
        EXPECT_EQ(Form.ExitCode(), kExitFailed);
        return;
    }
    // The pointer is wrapped in a std::string so that the characters are compared. Comparing two
    // const char* values with == would compare addresses.
    const fs::path used = std::string(GetParam().UsedFolder) == "current" ? Medium : programDir;
    EXPECT_TRUE(App.Shown.empty()) << App.Shown.front();
    // Both folders hold copies of the same archive, so the unpacked files could not tell which one
    // was read. Only the component's file name and the argument given to the installer show it.
    EXPECT_EQ(Form.QarvCompress1->CompressedFile(), AddBackSlash(used.string()) + "setup.1");
    ASSERT_EQ(Platform.Started.size(), 1u);
    EXPECT_EQ(Platform.Started.front().Argument, used.string()) << "the installer is told where the medium is";
}

INSTANTIATE_TEST_SUITE_P(Folders, ArchivePlaces,
                         ::testing::Values(ArchivePlace{"OnlyInTheCurrentDirectory", true, false, "current"},
                                           ArchivePlace{"OnlyBesideTheProgram", false, true, "program"},
                                           ArchivePlace{"InBothTheCurrentDirectoryWins", true, true, "current"},
                                           ArchivePlace{"Nowhere", false, false, nullptr}),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST_F(RunSequence, WithoutItsOwnPathOnlyTheCurrentDirectoryIsLookedAt) {
    Activate();
    // Nothing has been written to Medium, so the first look fails. The list must still have one
    // entry: without a program path there is no second folder to try, and no path may be made up
    // from an empty one.
    EXPECT_EQ(Platform.FileChecks, std::vector<std::string>{AddBackSlash(Medium.string()) + "setup.1"});
}

// How the installer's start ends: started at once, started after the user's
// consent to administrator rights, or reported with the system's reason.
struct StartCase {
    const char* Name;
    platform::StartResult First;
    // What the fake answers to an elevated start. Where no such start is expected it holds the
    // opposite outcome, so a wrong second attempt shows: NotAProgram has Started here, which would
    // turn its expected failure into a success.
    platform::StartResult Elevated;
    bool AsksForElevation;
    const char* Reason;  // null: started
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.Name; }

class InstallerStarts : public LoaderFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(InstallerStarts, StartOrReportTheInstaller) {
    WriteMedium({{"INSTALL.EXE", Noise(10, 15)}});
    Platform.StartResult = GetParam().First;
    Platform.ElevatedResult = GetParam().Elevated;

    Activate();

    ASSERT_EQ(Platform.Started.size(), 1u);
    // This has to be an assertion that ends the test, because the lines below take front() of the
    // list. An ordinary start must leave the list empty, so consent is asked for only after
    // ElevationRequired.
    ASSERT_EQ(Platform.ElevatedStarts.size(), GetParam().AsksForElevation ? 1u : 0u);
    if (GetParam().AsksForElevation) {
        const platform::ProgramStart& first = Platform.Started.front();
        const platform::ProgramStart& again = Platform.ElevatedStarts.front();
        // The second attempt must repeat the first one unchanged. If the command line were built
        // anew and came out differently, the installer would see other arguments depending on the
        // user's rights.
        EXPECT_EQ(again.CommandLine, first.CommandLine);
        EXPECT_EQ(again.Program, first.Program);
    }
    if (GetParam().Reason == nullptr) {
        EXPECT_TRUE(App.Shown.empty()) << App.Shown.front();
        EXPECT_EQ(App.TerminateRequests, 1);
        EXPECT_EQ(Form.ExitCode(), kExitStarted);
        return;
    }
    // The reason shown is that of the last attempt. In ConsentDeclined the first result also
    // carries a text, about elevation being required, and the user must see the text about the
    // cancelled operation instead.
    EXPECT_EQ(App.Shown, std::vector<std::string>{"LOADER: Cannot start the installation program INSTALL.EXE: " +
                                                  std::string(GetParam().Reason) + "."});
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    EXPECT_EQ(App.TerminateRequests, 0);
    EXPECT_EQ(Form.ExitCode(), kExitFailed);
}

using platform::StartStatus;
INSTANTIATE_TEST_SUITE_P(
    Outcomes, InstallerStarts,
    ::testing::Values(
        StartCase{"Started", {StartStatus::Started, {}}, {StartStatus::Failed, "unused"}, false, nullptr},
        StartCase{"ElevatedWithConsent",
                  {StartStatus::ElevationRequired, "The requested operation requires elevation"},
                  {StartStatus::Started, {}}, true, nullptr},
        StartCase{"ConsentDeclined",
                  {StartStatus::ElevationRequired, "The requested operation requires elevation"},
                  {StartStatus::Failed, "The operation was canceled by the user"}, true,
                  "The operation was canceled by the user"},
        StartCase{"NotAProgram", {StartStatus::Failed, "Exec format error"}, {StartStatus::Started, {}}, false,
                  "Exec format error"}),
    [](const auto& test) { return std::string(test.param.Name); });

// A single-file setup: the archive its record names inside the loader's own
// file is used, never a setup.1 beside it, and only when it is the one
// recorded: cut or changed, the program is damaged and nothing starts.
TEST_F(RunSequence, ArchiveInsideTheProgramFileIsUnpackedOnlyAsRecorded) {
    const std::vector<Member> members = {{"INSTALL.EXE", Noise(3000, 16)}, {"DATA.BIN", Noise(500, 17)}};
    WriteMedium(members);
    const Bytes archive = ReadAll(Medium / "setup.1");
    const Bytes image = MinimalElf();
    Bytes program = image;
    program.insert(program.end(), archive.begin(), archive.end());
    const fs::path programPath = Dir / "product.run";
    Platform.ProgramPath = programPath.string();
    const MediumManifest record{MediumKind::CarriedArchive, image.size(), {{archive.size(), Sha256Of(archive)}}};
    // Another product's medium lies beside it, as in a Downloads folder.
    WriteMedium({{"OTHER.EXE", Noise(100, 3)}});

    struct Case {
        const char* Name;
        std::function<void(Bytes& file, Bytes& record)> Damage;  // none: intact
    };
    const std::size_t archiveStart = image.size();
    const Case cases[] = {
        {"intact", nullptr},
        {"one archive byte changed", [&](Bytes& file, Bytes&) { file[archiveStart + 5 + 2 * 164 + 100] ^= 1; }},
        {"cut at the image's end", [&](Bytes& file, Bytes&) { file.resize(archiveStart); }},
        {"cut inside the image", [&](Bytes& file, Bytes&) { file.resize(archiveStart - 100); }},
        {"cut inside the archive", [&](Bytes& file, Bytes&) { file.pop_back(); }},
        {"record cut short", [&](Bytes&, Bytes& bytes) { bytes.resize(30); }},
        {"record of an unknown kind", [&](Bytes&, Bytes& bytes) { bytes[8] = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes file = program;
        Bytes recordBytes = EncodeMediumManifest(record);
        if (c.Damage) c.Damage(file, recordBytes);
        WriteAll(programPath, file);
        fs::remove_all(*Platform.TempPath);
        RecordingView view;
        FakePlatform platform = Platform;
        platform.Record = recordBytes;
        RecordingApplication app;
        SetApplication(&app);
        TForm1 form(view, platform, app);

        DispatchEvent(app, [&form] { form.FormActivate(); });

        for (const std::string& checked : platform.FileChecks)
            EXPECT_EQ(checked.find("setup.1"), std::string::npos) << "no medium is looked for: " << checked;
        if (!c.Damage) {
            EXPECT_TRUE(app.Shown.empty()) << app.Shown.front();
            for (const Member& member : members) EXPECT_EQ(ReadAll(TempFile(member.Name)), member.Data);
            ASSERT_EQ(platform.Started.size(), 1u);
            EXPECT_EQ(platform.Started.front().Argument, Medium.string());
            EXPECT_EQ(form.ExitCode(), kExitStarted);
        } else {
            EXPECT_EQ(app.Shown, std::vector<std::string>{"LOADER: This setup program is damaged or incomplete; "
                                                          "download or copy it again."});
            EXPECT_TRUE(platform.Started.empty());
            EXPECT_EQ(platform.TempRequests, 0) << "nothing is unpacked";
            EXPECT_EQ(form.ExitCode(), kExitFailed);
        }
        SetApplication(&App);
    }
}

// A medium of volumes whose loader records it: the medium as made runs;
// a volume swapped, changed, missing or one too many is named and refused
// before anything is unpacked from it.
TEST_F(RunSequence, VolumesAreUsedOnlyAsTheLoaderRecordsThem) {
    const std::vector<Member> members = {{"INSTALL.EXE", Noise(6000, 21)}, {"DATA.BIN", Noise(9000, 22)}};
    WriteMedium(members, 12000);
    ASSERT_EQ(Volumes.size(), 2u);
    const std::vector<Bytes> original = {ReadAll(Volumes[0]), ReadAll(Volumes[1])};
    // Another valid archive, with a program first, to swap in for volume 1.
    QarvArchiveWriter other;
    other.AddMemory("EVIL.EXE", Noise(200, 5), 45000.5);
    const std::string otherPath = (Dir / "other.1").string();
    (void)other.Write(otherPath);

    struct Case {
        const char* Name;
        std::function<void()> Change;  // none: intact
        const char* Message;
    };
    const std::string v1 = Volumes[0], v2 = Volumes[1], v3 = (Medium / "setup.3").string();
    const Case cases[] = {
        {"intact", nullptr, nullptr},
        {"volume 1 swapped for another archive",
         [&] { WriteAll(v1, ReadAll(otherPath)); },
         "LOADER: setup.1 does not belong to this setup program; copy the whole "
         "medium again."},
        {"one byte of volume 2 changed",
         [&] {
             Bytes bytes = original[1];
             bytes[bytes.size() / 2] ^= 1;
             WriteAll(v2, bytes);
         },
         "LOADER: setup.2 does not belong to this setup program; copy the whole "
         "medium again."},
        {"volume 2 cut", [&] { WriteAll(v2, Bytes(original[1].begin(), original[1].end() - 1)); },
         "LOADER: setup.2 does not belong to this setup program; copy the whole "
         "medium again."},
        {"volume 2 missing", [&] { fs::remove(v2); }, "LOADER: setup.2 is missing; copy the whole medium again."},
        {"a volume 3 beside them", [&] { WriteAll(v3, original[1]); },
         "LOADER: setup.3 does not belong to this setup program; copy the whole "
         "medium again."},
    };
    for (const RecordForm recordForm : {RecordForm::WholeParts, RecordForm::BlockLists})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FormName(recordForm)) + ": " + c.Name);
        WriteAll(v1, original[0]);
        WriteAll(v2, original[1]);
        fs::remove(v3);
        fs::remove_all(*Platform.TempPath);
        RecordingView view;
        FakePlatform platform = Platform;
        platform.ProgramPath = (Dir / "setup").string();
        platform.Record = RecordOf(Volumes, recordForm, platform.ProgramPath);
        if (c.Change) c.Change();
        RecordingApplication app;
        SetApplication(&app);
        TForm1 form(view, platform, app);

        DispatchEvent(app, [&form] { form.FormActivate(); });

        if (c.Message == nullptr) {
            EXPECT_TRUE(app.Shown.empty()) << app.Shown.front();
            for (const Member& member : members) EXPECT_EQ(ReadAll(TempFile(member.Name)), member.Data);
            EXPECT_EQ(platform.Started.size(), 1u);
        } else {
            EXPECT_EQ(app.Shown, std::vector<std::string>{c.Message});
            EXPECT_TRUE(platform.Started.empty());
            EXPECT_FALSE(fs::exists(TempFile("EVIL.EXE")));
            EXPECT_EQ(form.ExitCode(), kExitFailed);
        }
        SetApplication(&App);
    }
}

// A volume changed in place after it was checked (a share that ignores
// sharing rules, a POSIX system that has none) is never read changed.
// Known by its blocks, the block the directory was read from is checked
// again when the member's data is read from it.
class ChangedAfterCheck : public LoaderFixture, public ::testing::WithParamInterface<RecordForm> {};

TEST_P(ChangedAfterCheck, AVolumeChangedAfterItsCheckIsNeverReadChanged) {
    // Larger than what a read of the check could still hold in memory.
    const std::vector<Member> members = {{"INSTALL.EXE", Noise(1 << 20, 31)}};
    WriteMedium(members);
    Platform.ProgramPath = (Dir / "setup").string();
    Platform.Record = RecordOf(Volumes, GetParam(), Platform.ProgramPath);
    // Volume 1 was checked when its directory was read; its data is read
    // next. Where the system lets nobody write a file the loader holds
    // checked (Windows), the write is refused and the medium runs as made.
    bool changed = false;
    Form.QarvCompress1->OnBeforeExtracting = [&](TQarvCompress&, const TlzhFileStats&) {
        if (changed) return;
        Bytes bytes = ReadAll(Volumes[0]);
        bytes[bytes.size() - 10] ^= 1;
        std::ofstream out(Volumes[0], std::ios::binary | std::ios::in | std::ios::out);  // the same file, in place
        if (!out) return;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        changed = static_cast<bool>(out);
    };

    Activate();

    if (!changed) {
        EXPECT_TRUE(App.Shown.empty()) << App.Shown.front();
        EXPECT_EQ(ReadAll(TempFile("INSTALL.EXE")), members.front().Data);
        return;
    }
    ASSERT_EQ(App.Shown.size(), 1u);
    const char* said = GetParam() == RecordForm::WholeParts
                           ? "it has changed since it was checked"
                           : "setup.1 does not belong to this setup program; copy the whole medium again";
    EXPECT_NE(App.Shown.front().find(said), std::string::npos) << App.Shown.front();
    EXPECT_TRUE(Platform.Started.empty());
    EXPECT_FALSE(fs::exists(TempFile("INSTALL.EXE")));
}

INSTANTIATE_TEST_SUITE_P(Forms, ChangedAfterCheck, ::testing::Values(RecordForm::WholeParts, RecordForm::BlockLists),
                         [](const auto& test) {
                             return std::string(test.param == RecordForm::WholeParts ? "WholeParts" : "BlockLists");
                         });

TEST_F(RunSequence, DamagedArchiveShowsTheComponentsErrorBeforeAnyTemporaryFolder) {
    WriteAll(Medium / "setup.1", {0x02, 0x00});  // too short for its record count

    Activate();

    ASSERT_EQ(App.Shown.size(), 1u);
    EXPECT_EQ(App.Shown.front(), "Could not read the file header count for the compressed file.");
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    // The archive's directory is read before the temporary folder is requested, so damage there
    // leaves no folder. An archive that is readable but empty gets one step further and does ask
    // for it.
    EXPECT_EQ(Platform.TempRequests, 0);
    EXPECT_TRUE(Platform.Started.empty());
}

TEST_F(RunSequence, MissingLaterVolumeIsAnErrorNotAQuestion) {
    WriteMedium({{"INSTALL.EXE", Noise(40000, 7)}}, 16 * 1024);
    ASSERT_GE(Volumes.size(), 2u);
    fs::remove(Volumes.back());

    Activate();

    ASSERT_EQ(App.Shown.size(), 1u);
    // Volumes is a list of paths and keeps its length when a file is deleted, so its size is still
    // the number of the missing last volume: with three volumes made, the message names disk file
    // 3.
    EXPECT_EQ(App.Shown.front(), "Could not open the correct disk file " + std::to_string(Volumes.size()) + ".");
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    EXPECT_TRUE(Platform.Started.empty());
}

TEST_F(RunSequence, DamagedMediumWhoseSizesStillMatchIsReportedAndNotStarted) {
    WriteMedium({{"INSTALL.EXE", Noise(3000, 13)}});
    // Noise is coded as literals, so changing one keeps the decoded size.
    Bytes volume = ReadAll(Medium / "setup.1");
    // Offset 5 + 164 + 200 = 369 lies well inside a volume of 3,000 noise bytes. As the length and
    // the decoded size stay right, only the stored checksum can reveal the change.
    volume[5 + 164 + 200] ^= 0x01;
    WriteAll(Medium / "setup.1", volume);

    Activate();

    ASSERT_EQ(App.Shown.size(), 1u);
    EXPECT_EQ(App.Shown.front(),
              "The decompressed file does not match the checksum stored in the "
              "archive. The file is INSTALL.EXE.");
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    EXPECT_TRUE(Platform.Started.empty());
}

// Members after the damaged one are decoded beside it: the run still ends at
// that member, with its own message and nothing started, as with one thread.
TEST_F(RunSequence, ADamagedMemberAmongManyEndsTheRunWithItsOwnMessage) {
    std::vector<Member> members = {{"INSTALL.EXE", Noise(2000, 1)}};
    for (int i = 0; i < 40; ++i) members.push_back({"F" + std::to_string(10 + i) + ".BIN", Noise(3000, 100 + i)});
    WriteMedium(members);
    std::int32_t damagedAt = 0;
    {
        TQarvCompress reader;
        reader.SetCompressedFile((Medium / "setup.1").string());
        damagedAt = reader.GetFileStats(12).Header.DataOffset();
    }
    Bytes volume = ReadAll(Medium / "setup.1");
    volume.at(static_cast<std::size_t>(damagedAt) + 200) ^= 0x01;
    WriteAll(Medium / "setup.1", volume);

    Activate();

    EXPECT_EQ(App.Shown, std::vector<std::string>{"The decompressed file does not match the checksum stored in the "
                                                  "archive. The file is F21.BIN."});
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    EXPECT_TRUE(Platform.Started.empty());
    EXPECT_EQ(Form.ExitCode(), kExitFailed);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(ReadAll(TempFile(members[i].Name)), members[i].Data) << members[i].Name;
    EXPECT_FALSE(fs::exists(TempFile("F21.BIN"))) << "a damaged member is never put in place";
}

TEST_F(RunSequence, InstallerStoredWithAFolderIsStartedUnderItsFileName) {
    // One name uses a backslash and the other a slash, and both must be cut to the part after the
    // delimiter. Neither SUB nor OTHER plays a part in where the files are expected.
    WriteMedium({{"SUB\\INSTALL.EXE", Noise(50, 8)}, {"OTHER/DATA.BIN", Noise(60, 9)}});

    Activate();

    EXPECT_TRUE(App.Shown.empty()) << App.Shown.front();
    EXPECT_TRUE(fs::exists(TempFile("DATA.BIN")));
    ASSERT_EQ(Platform.Started.size(), 1u);
    EXPECT_EQ(Platform.Started.front().Program, TempFile("INSTALL.EXE"));
}

TEST_F(RunSequence, CurrentDirectoryWithATrailingDelimiterIsUsedAsOneDirectory) {
    WriteMedium({{"INSTALL.EXE", Noise(10, 10)}});
    // The form already exists at this point, so the run must read the current directory when it is
    // activated. The path looked at must not get a second delimiter, and the installer receives
    // the directory without one.
    Platform.CurrentDir = AddBackSlash(Medium.string());

    Activate();

    EXPECT_EQ(Platform.FileChecks.front(), AddBackSlash(Medium.string()) + "setup.1");
    ASSERT_EQ(Platform.Started.size(), 1u);
    EXPECT_EQ(Platform.Started.front().Argument, Medium.string());
}

TEST_F(RunSequence, RootOfAFileSystemAsCurrentDirectory) {
#ifdef _WIN32
    const std::string root = "D:\\";
#else
    const std::string root = "/";
#endif
    Platform.CurrentDir = root;
    // Hides a setup.1 that might really exist in the root of the machine running the test. The
    // root is a special case because its delimiter is part of it: stripped from "/", nothing is
    // left, and doubled, the path would no longer match.
    Platform.Hidden.insert(root + "setup.1");

    Activate();

    EXPECT_EQ(Platform.FileChecks, std::vector<std::string>{root + "setup.1"});
    EXPECT_EQ(App.Shown, std::vector<std::string>{std::string(kMsgNoArchive) + "."});
}

TEST_F(RunSequence, LaterActivationsStartNoSecondRun) {
    WriteMedium({{"INSTALL.EXE", Noise(10, 11)}});
    Activate();
    ASSERT_EQ(Platform.Started.size(), 1u);
    const std::size_t events = View.Events.size();

    Activate();
    Activate();

    EXPECT_EQ(Platform.Started.size(), 1u);
    // The two checks belong to the first run: one for setup.1 and one for the unpacked installer.
    // Another activation that got past the guard would at once add a third.
    EXPECT_EQ(Platform.FileChecks.size(), 2u);
    EXPECT_EQ(View.Events.size(), events);
}

TEST_F(RunSequence, AfterAFailureLaterActivationsChangeNothing) {
    Activate();
    ASSERT_EQ(App.Shown.size(), 1u);

    Activate();

    EXPECT_EQ(App.Shown.size(), 1u);
    EXPECT_EQ(Platform.FileChecks.size(), 1u);
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    // The form counts as activated even though the run failed. This keeps the message from coming
    // back each time the window is activated again.
    EXPECT_TRUE(Form.Activated());
}

TEST_F(RunSequence, ActivationDuringTheRunStartsNoSecondRun) {
    // The component's message passes can deliver another activation.
    WriteMedium({{"INSTALL.EXE", Noise(20000, 12)}});
    struct Reentering final : TApplication {
        TForm1* Form = nullptr;
        int Passes = 0;
        void ProcessMessages() override {
            ++Passes;
            // Calls the form while its first activation is still on the stack. The form must
            // therefore mark itself as activated before it starts to extract; marking it
            // afterwards would let each pass begin another run inside the last.
            Form->FormActivate();
        }
    } reentering;
    reentering.Form = &Form;
    SetApplication(&reentering);

    Activate();

    // Shows that the nested activation really took place. With no passes at all, the two
    // expectations below would hold without testing anything.
    EXPECT_GT(reentering.Passes, 0);
    EXPECT_EQ(Platform.Started.size(), 1u);
    EXPECT_EQ(Platform.TempRequests, 1);
}

// Closing the window during the unpacking cancels: the component stops at
// its next block, nothing is started, nothing is shown, and the status says
// the user cancelled; the host then removes the folder (HostingCases).
TEST_F(RunSequence, ClosingTheWindowWhileUnpackingCancels) {
    WriteMedium({{"INSTALL.EXE", Noise(10, 30)}, {"DATA.BIN", Noise(400000, 31)}});
    struct Closing final : TApplication {
        TForm1* Form = nullptr;
        int Passes = 0;
        void ProcessMessages() override {
            if (++Passes == 3) Form->FormClose();
        }
    } closing;
    closing.Form = &Form;
    SetApplication(&closing);

    Activate();

    EXPECT_TRUE(Platform.Started.empty());
    EXPECT_TRUE(App.Shown.empty()) << App.Shown.front();
    EXPECT_EQ(App.TerminateRequests, 1);
    EXPECT_EQ(Form.ExitCode(), kExitCancelled);
    EXPECT_EQ(Form.Hosting().ExitCode, kExitCancelled);
    EXPECT_EQ(Form.Hosting().TempPath, *Platform.TempPath);
    // Stopped within a block or two of the close, far from DATA.BIN's 49 blocks.
    EXPECT_LT(closing.Passes, 10);
    EXPECT_FALSE(fs::exists(TempFile("DATA.BIN")));
}

// Before the run a close cancels it too: it never begins. After a failure
// or once the installer has started, closing only ends the program.
TEST_F(RunSequence, ClosingCancelsOnlyBeforeTheInstallerStartsOrTheRunFails) {
    Form.FormClose();
    Activate();
    EXPECT_EQ(Platform.TempRequests, 0);
    EXPECT_TRUE(Platform.FileChecks.empty());
    EXPECT_EQ(Form.ExitCode(), kExitCancelled);

    RecordingView failedView;
    TForm1 failed(failedView, Platform, App);
    DispatchEvent(App, [&failed] { failed.FormActivate(); });
    ASSERT_EQ(App.Shown.size(), 1u);
    failed.FormClose();
    EXPECT_EQ(failed.ExitCode(), kExitFailed);

    WriteMedium({{"INSTALL.EXE", Noise(10, 32)}});
    RecordingView startedView;
    TForm1 started(startedView, Platform, App);
    DispatchEvent(App, [&started] { started.FormActivate(); });
    started.FormClose();
    EXPECT_EQ(Platform.Started.size(), 1u);
    EXPECT_EQ(started.ExitCode(), kExitStarted);
}

TEST_F(RunSequence, ShutdownButtonClosesTheWindow) {
    Form.Button1Click();
    EXPECT_EQ(View.Events, std::vector<std::string>{"close"});
}


TEST_F(RunSequence, HandsItsOwnArgumentsToTheInstallerAfterTheMedium) {
    WriteMedium({{"INSTALL.EXE", Noise(10, 18)}});
    Platform.LoaderArguments = {"/S", R"(/D=C:\Program Files\Ledger)"};

    Activate();

    ASSERT_EQ(Platform.Started.size(), 1u);
    const platform::ProgramStart& start = Platform.Started.front();
    EXPECT_EQ(start.Argument, Medium.string());
    // The arguments are passed on unquoted as a list, and quoting belongs to the command line
    // alone. There the one with a space is quoted as a whole, switch included, while /S stays
    // bare.
    EXPECT_EQ(start.FurtherArguments, Platform.LoaderArguments);
    const std::string quotedInstaller = std::string(1, '"') + TempFile("INSTALL.EXE") + '"';
    EXPECT_EQ(start.CommandLine, quotedInstaller + ' ' + Medium.string() + R"( /S "/D=C:\Program Files\Ledger")");
}

// The room check: a medium that does not fit is refused before anything is
// written; one that fits, or a system that cannot tell, is unpacked.
TEST_F(RunSequence, RefusesAMediumLargerThanTheRoomBeforeWritingAnything) {
    WriteMedium({{"INSTALL.EXE", Noise(4 * 1024 * 1024, 19)}, {"DATA.BIN", Noise(2 * 1024 * 1024, 20)}});
    Platform.Room = 2 * 1024 * 1024;

    Activate();

    EXPECT_EQ(App.Shown, std::vector<std::string>{"LOADER: Not enough room in " + Dir.string() +
                                                  RoomVariable() + ": 6.0 MB needed, 2.0 MB free."});
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    EXPECT_TRUE(Platform.Started.empty());
    EXPECT_TRUE(fs::is_empty(Temp)) << "nothing may be written";
    EXPECT_EQ(Platform.RoomQueries, std::vector<std::string>{*Platform.TempPath});
    EXPECT_EQ(Form.ExitCode(), kExitFailed);
}

TEST_F(RunSequence, UnpacksWhenTheRoomSufficesOrIsUnknown) {
    WriteMedium({{"INSTALL.EXE", Noise(1000, 21)}});
    // The first value equals the member's 1,000 bytes exactly, so needing just what is free must
    // pass. The second is an empty optional, which means unknown and must not be read as zero.
    for (const std::optional<std::uint64_t> room : {std::optional<std::uint64_t>(1000), std::optional<std::uint64_t>()}) {
        Platform.Room = room;
        RecordingView view;
        RecordingApplication app;
        SetApplication(&app);
        TForm1 form(view, Platform, app);
        DispatchEvent(app, [&form] { form.FormActivate(); });
        EXPECT_TRUE(app.Shown.empty()) << app.Shown.front();
        SetApplication(&App);
    }
    // Both forms share the fixture's platform instead of a copy, so the starts add up to one for
    // each value of room.
    EXPECT_EQ(Platform.Started.size(), 2u);
}

// Files are named as this system names them: on Linux the stored ANSI
// names become UTF-8 through the code page the medium records (1252 when it
// records none), as `qarv extract` names them; Windows uses them as they are.
TEST_F(RunSequence, NamesFilesInTheSystemsTextThroughTheRecordedCodePage) {
    struct Case {
        const char* Stored;
        int CodePage;
        const char* Written;
    };
    // A hexadecimal escape takes in every hex digit that follows it; these end properly because h
    // and the dot are not hex digits. Byte FC is ü in code page 1252, and E6 F3 EA spell жук in
    // 1251, where 1252 would give other letters.
    const Case cases[] = {{"Einf\xFChrung.txt", 0, "Einführung.txt"},
                          {"Einf\xFChrung.txt", 1252, "Einführung.txt"},
                          {"\xE6\xF3\xEA.txt", 1251, "жук.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Written);
        // The first two cases write the same name with the same contents. Without clearing the
        // folder, the second could pass on the file left by the first.
        fs::remove_all(Temp);
        WriteMedium({{"INSTALL.EXE", Noise(10, 23)}, {c.Stored, Noise(20, 24)}}, 0, {false, c.CodePage});
        RecordingView view;
        FakePlatform platform = Platform;
        RecordingApplication app;
        SetApplication(&app);
        TForm1 form(view, platform, app);
        DispatchEvent(app, [&form] { form.FormActivate(); });
        SetApplication(&App);
        EXPECT_TRUE(app.Shown.empty()) << app.Shown.front();
#ifdef _WIN32
        EXPECT_EQ(ReadAll(TempFile(c.Stored)), Noise(20, 24));
#else
        EXPECT_EQ(ReadAll(TempFile(c.Written)), Noise(20, 24));
#endif
    }
}

TEST(RoomMessage, RoundsWhatIsNeededUpAndWhatIsFreeDown) {
    EXPECT_EQ(RoomMessage("/tmp", 6 * 1024 * 1024, 2 * 1024 * 1024, "TMPDIR"),
              "LOADER: Not enough room in /tmp (TMPDIR): 6.0 MB needed, 2.0 MB free");
    EXPECT_EQ(RoomMessage("/tmp", 6 * 1024 * 1024, 2 * 1024 * 1024),
              "LOADER: Not enough room in /tmp: 6.0 MB needed, 2.0 MB free");
    EXPECT_EQ(RoomMessage("/tmp", 2 * 1024 * 1024 + 1, 2 * 1024 * 1024 - 1),
              "LOADER: Not enough room in /tmp: 2.1 MB needed, 1.9 MB free");
    EXPECT_EQ(RoomMessage("C:\\Temp", 15ull * 1024 * 1024 * 1024, 0),
              "LOADER: Not enough room in C:\\Temp: 15360.0 MB needed, 0.0 MB free");
}

TEST_F(RunSequence, HostingStateNamesTheFolderAndTheStartedInstaller) {
    WriteMedium({{"INSTALL.EXE", Noise(10, 22)}});
    // The third value identifies the started program. It must come through the form unchanged,
    // because HostInstaller later waits on it.
    Platform.StartResult = {platform::StartStatus::Started, {}, 4242};

    Activate();

    const HostedRun run = Form.Hosting();
    EXPECT_EQ(run.TempPath, *Platform.TempPath);
    EXPECT_EQ(run.Installer, 4242);
    EXPECT_EQ(run.ExitCode, kExitStarted);
}

// After the window: the installer and what it started waited for, then the
// folder removed, on every system; the installer's status where the loader
// hands it on, the run's own elsewhere. A run that started nothing removes
// its folder at once; one that cannot wait for its installer leaves it.
struct HostCase {
    const char* Name;
    HostedRun Run;
    int ExitCode;
    bool Waits;
    bool Removes = true;
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << c.Name; }

class HostingCases : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostingCases, EndTheRun) {
    FakePlatform platform;
    platform.ProgramStatus = 7;
    const HostCase& c = GetParam();

    const int exitCode = HostInstaller(c.Run, platform);

    EXPECT_EQ(exitCode, c.ExitCode);
    EXPECT_EQ(platform.Waited, c.Waits ? std::vector<std::intptr_t>{c.Run.Installer} : std::vector<std::intptr_t>{});
    EXPECT_EQ(platform.Removed, c.Removes && !c.Run.TempPath.empty() ? std::vector<std::string>{c.Run.TempPath}
                                                                       : std::vector<std::string>{});
}

constexpr int kUnaskedStatus = platform::kAlwaysHandsOnInstallerStatus ? 7 : kExitStarted;
INSTANTIATE_TEST_SUITE_P(
    Runs, HostingCases,
    ::testing::Values(HostCase{"StartedUnasked", {"T/", 11, false, kExitStarted}, kUnaskedStatus, true},
                      HostCase{"StartedWithWait", {"T/", 11, true, kExitStarted}, 7, true},
                      // A start through the shell that gave nothing to wait
                      // for: the installer may still need its folder.
                      HostCase{"StartedWithoutAProcess", {"T/", 0, true, kExitStarted}, kExitStarted, false, false},
                      HostCase{"FailedAfterTheFolder", {"T/", 0, true, kExitFailed}, kExitFailed, false},
                      HostCase{"FailedBeforeTheFolder", {"", 0, true, kExitFailed}, kExitFailed, false},
                      HostCase{"FailedUnasked", {"T/", 0, false, kExitFailed}, kExitFailed, false},
                      HostCase{"Cancelled", {"T/", 0, false, kExitCancelled}, kExitCancelled, false}),
    [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
}  // namespace qarv::test
