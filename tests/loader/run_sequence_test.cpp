// The run sequence of the loader form against recording fakes: what is
// extracted, what is started, what the window shows, which message the user
// sees and what is never done after a failure.
#include <algorithm>

#include "loader_test_support.hpp"

namespace qarv::test {
namespace {

const std::vector<std::string> kFailedWindow = {"repaint", "progress hidden", "button shown"};

using RunSequence = LoaderFixture;

TEST_F(RunSequence, ExtractsEveryMemberStartsTheFirstAndTerminates) {
    const std::vector<Member> members = {
        {"INSTALL.EXE", Noise(30000, 1)}, {"DATA.BIN", Noise(20000, 2)}, {"README.TXT", {'h', 'i'}}};
    WriteMedium(members, 16 * 1024);
    ASSERT_GE(Volumes.size(), 2u) << "the medium should span volumes";

    Activate();

    EXPECT_TRUE(App.Shown.empty()) << App.Shown.front();
    for (const Member& member : members) EXPECT_EQ(ReadAll(TempFile(member.Name)), member.Data) << member.Name;
    ASSERT_EQ(Platform.Started.size(), 1u);
    const platform::TProgramStart& start = Platform.Started.front();
    EXPECT_EQ(start.Program, TempFile("INSTALL.EXE"));
    EXPECT_EQ(start.Argument, Medium.string());
    const std::string quotedInstaller = std::string(1, '"') + TempFile("INSTALL.EXE") + '"';
    EXPECT_EQ(start.CommandLine, quotedInstaller + ' ' + Medium.string());
    EXPECT_EQ(App.TerminateRequests, 1);
    EXPECT_EQ(Form.SourceDir(), Medium.string());

    // The bar only moves forward and ends full; the window never leaves its running state.
    ASSERT_FALSE(View.Positions.empty());
    EXPECT_TRUE(std::is_sorted(View.Positions.begin(), View.Positions.end()));
    EXPECT_EQ(View.Positions.back(), 100);
    EXPECT_EQ(View.StateChanges(), std::vector<std::string>{"repaint"});
    EXPECT_GT(App.MessagePasses, 0) << "the window must be serviced during the extraction";
}

TEST_F(RunSequence, OverwritesFilesOfTheSameNameInTheTemporaryFolder) {
    WriteMedium({{"INSTALL.EXE", Noise(100, 3)}});
    fs::create_directories(Temp);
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
    void (*Arrange)(LoaderFixture&, FakePlatform&);
    bool TempFolderCreated;
};

class LoaderFailures : public LoaderFixture, public ::testing::WithParamInterface<LoaderFailure> {};

TEST_P(LoaderFailures, ShowTheirMessageInTheFailedWindow) {
    GetParam().Arrange(*this, Platform);

    Activate();

    EXPECT_EQ(App.Shown, std::vector<std::string>{std::string(GetParam().Message) + "."});
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    EXPECT_TRUE(Platform.Started.empty());
    EXPECT_EQ(App.TerminateRequests, 0);
    EXPECT_EQ(Platform.TempRequests, GetParam().TempFolderCreated ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LoaderFailures,
    ::testing::Values(
        LoaderFailure{"NoArchiveInTheCurrentDirectory", kMsgNoArchive,
                      [](LoaderFixture&, FakePlatform&) {}, false},
        LoaderFailure{"NoTemporaryFolder", kMsgNoTempPath,
                      [](LoaderFixture& f, FakePlatform& p) {
                          f.WriteMedium({{"INSTALL.EXE", Noise(10, 5)}});
                          p.TempPath.reset();
                      },
                      true},
        LoaderFailure{"EmptyDirectory", kMsgNoFiles,
                      [](LoaderFixture& f, FakePlatform&) { f.WriteMedium({}); }, true},
        LoaderFailure{"InstallerGoneAfterExtraction", kMsgNoInstaller,
                      [](LoaderFixture& f, FakePlatform& p) {
                          f.WriteMedium({{"INSTALL.EXE", Noise(10, 6)}});
                          p.Hidden.insert(AddBackSlash(p.TempPath.value()) + "INSTALL.EXE");
                      },
                      true}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST_F(RunSequence, EmptyDirectoryStillSetsTheExtractDirectory) {
    WriteMedium({});
    Activate();
    EXPECT_EQ(Form.QarvCompress1->ExtractDirectory, RemoveBackSlash(*Platform.TempPath));
}

TEST_F(RunSequence, ArchiveBesideTheProgramButNotInTheCurrentDirectoryIsNotOpened) {
    // Only the current directory counts; nothing else is looked at.
    Activate();
    EXPECT_EQ(Platform.FileChecks, std::vector<std::string>{AddBackSlash(Medium.string()) + "setup.1"});
}

TEST_F(RunSequence, DamagedArchiveShowsTheComponentsErrorBeforeAnyTemporaryFolder) {
    WriteAll(Medium / "setup.1", {0x02, 0x00});  // too short for its record count

    Activate();

    ASSERT_EQ(App.Shown.size(), 1u);
    EXPECT_EQ(App.Shown.front(), "Could not read the file header count for the compressed file.");
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    EXPECT_EQ(Platform.TempRequests, 0);
    EXPECT_TRUE(Platform.Started.empty());
}

TEST_F(RunSequence, MissingLaterVolumeIsAnErrorNotAQuestion) {
    WriteMedium({{"INSTALL.EXE", Noise(40000, 7)}}, 16 * 1024);
    ASSERT_GE(Volumes.size(), 2u);
    fs::remove(Volumes.back());

    Activate();

    ASSERT_EQ(App.Shown.size(), 1u);
    EXPECT_EQ(App.Shown.front(), "Could not open the correct disk file " + std::to_string(Volumes.size()) + ".");
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    EXPECT_TRUE(Platform.Started.empty());
}

TEST_F(RunSequence, DamagedMediumWhoseSizesStillMatchIsReportedAndNotStarted) {
    WriteMedium({{"INSTALL.EXE", Noise(3000, 13)}});
    // Noise is coded as literals, so changing one keeps the decoded size.
    Bytes volume = ReadAll(Medium / "setup.1");
    volume[5 + 164 + 200] ^= 0x01;
    WriteAll(Medium / "setup.1", volume);

    Activate();

    ASSERT_EQ(App.Shown.size(), 1u);
    EXPECT_EQ(App.Shown.front(),
              "The decompressed file does not match the checksum stored in the archive. The file is INSTALL.EXE.");
    EXPECT_EQ(View.StateChanges(), kFailedWindow);
    EXPECT_TRUE(Platform.Started.empty());
}

TEST_F(RunSequence, InstallerStoredWithAFolderIsStartedUnderItsFileName) {
    WriteMedium({{"SUB\\INSTALL.EXE", Noise(50, 8)}, {"OTHER/DATA.BIN", Noise(60, 9)}});

    Activate();

    EXPECT_TRUE(App.Shown.empty()) << App.Shown.front();
    EXPECT_TRUE(fs::exists(TempFile("DATA.BIN")));
    ASSERT_EQ(Platform.Started.size(), 1u);
    EXPECT_EQ(Platform.Started.front().Program, TempFile("INSTALL.EXE"));
}

TEST_F(RunSequence, CurrentDirectoryWithATrailingDelimiterIsUsedAsOneDirectory) {
    WriteMedium({{"INSTALL.EXE", Noise(10, 10)}});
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
            Form->FormActivate();
        }
    } reentering;
    reentering.Form = &Form;
    SetApplication(&reentering);

    Activate();

    EXPECT_GT(reentering.Passes, 0);
    EXPECT_EQ(Platform.Started.size(), 1u);
    EXPECT_EQ(Platform.TempRequests, 1);
}

TEST_F(RunSequence, ShutdownButtonClosesTheWindow) {
    Form.Button1Click();
    EXPECT_EQ(View.Events, std::vector<std::string>{"close"});
}

}  // namespace
}  // namespace qarv::test
