#include "loader/mainform_LoadProgram.hpp"

#include <optional>

#include "archive/component/archive_open.hpp"
#include "archive/component/medium_check.hpp"
#include "archive/format/cmp_TFileHeaders.hpp"
#include "archive/format/medium_options.hpp"
#include "loader/installer_start.hpp"
#include "platform/directories.hpp"
#include "util/Exception.hpp"
#include "util/paths.hpp"

namespace qarv {

TForm1::TForm1(LoaderView& view, LoaderPlatform& platform, TApplication& application)
    : QarvCompress1(std::make_unique<TQarvCompress>(this)),
      FView(view),
      FPlatform(platform),
      FApplication(application) {
    QarvCompress1->Abort = false;
    QarvCompress1->Overwrite = owAlways;
    // A damaged medium is reported instead of a corrupt installer being started.
    QarvCompress1->CheckIntegrity = true;
    QarvCompress1->OnStatus = [this](TQarvCompress& component, const TlzhFileStats& stats) {
        QarvCompress1Status(component, stats);
    };
    QarvCompress1->OnAfterExtracting = [this](TQarvCompress& component, const TlzhFileStats& stats) {
        QarvCompress1AfterExtracting(component, stats);
    };
}

TForm1::~TForm1() = default;

void TForm1::FormActivate() {
    if (FActivated) return;
    // Set before anything else: the repaint and the run's message passes can
    // deliver further activations, which must not start a second run.
    FActivated = true;
    FView.RepaintNow();
    RunLoader();
}

void TForm1::Button1Click() { FView.Close(); }

void TForm1::FormClose() {
    if (FFailed || FInstallerStarted) return;
    FCancelled = true;
    // A run not yet begun never begins; one under way stops at its next block.
    FActivated = true;
    QarvCompress1->Abort = true;
}

void TForm1::QarvCompress1Status(TQarvCompress& /*QarvCompress*/, const TlzhFileStats& FileStats) {
    FView.SetProgressPosition(static_cast<int>(FileStats.TotalPercent));
}

void TForm1::QarvCompress1AfterExtracting(TQarvCompress& /*QarvCompress*/, const TlzhFileStats& FileStats) {
    // Known by its stored name, not by the order of extraction: a member
    // that is skipped must never be taken for the installer.
    if (!FInstallerPath.empty() || FileStats.FileName != FInstallerName) return;
    FInstallerPath = FileStats.WrittenPath;
    // From the moment it is whole until its process has started, nothing
    // may write, rename or delete it (Windows' sharing rules; elsewhere the
    // private folder's owner-only access keeps others out).
    try {
        FInstallerHold = std::make_unique<platform::TFileStream>(FInstallerPath, platform::FileMode::OpenReadDenyWrite);
    } catch (const Exception&) {
        throw Exception(kMsgNoInstaller);
    }
}

namespace {

// The folder of a program file without its trailing delimiter, except at a
// root ("/" or "D:\"), as the current directory is reported.
std::string DirectoryOf(const std::string& programPath) {
    const std::string dir = ExtractFilePath(programPath);
    const std::string trimmed = RemoveBackSlash(dir);
    if (trimmed.empty() || trimmed.back() == ':') return dir;
    return trimmed;
}

}  // namespace

std::string RoomMessage(const std::string& folder, std::uint64_t needed, std::uint64_t free,
                        std::string_view chosenBy) {
    constexpr double kTenthOfMegabyte = 1024.0 * 1024.0 / 10.0;
    // Rounded so that the figures never hide the shortage: up what is
    // needed, down what is free.
    const auto tenths = [](std::uint64_t bytes, bool up) {
        const double exact = static_cast<double>(bytes) / kTenthOfMegabyte;
        const auto whole = static_cast<std::uint64_t>(exact);
        return up && static_cast<double>(whole) < exact ? whole + 1 : whole;
    };
    // Written by hand: printf would pull a formatter into the Windows loader.
    const auto megabytes = [](std::uint64_t tenthsOf) {
        return std::to_string(tenthsOf / 10) + "." + std::to_string(tenthsOf % 10) + " MB";
    };
    const std::string variable = chosenBy.empty() ? std::string() : " (" + std::string(chosenBy) + ")";
    return std::string(kMsgNoRoom) + folder + variable + ": " + megabytes(tenths(needed, true)) + " needed, " +
           megabytes(tenths(free, false)) + " free";
}

HostedRun TForm1::Hosting() const {
    return {FTempPath, FInstallerProcess, FWaitRequested, ExitCode()};
}

void TForm1::OpenArchive() {
    FSourceDir = FPlatform.CurrentDirectory();

    // What the loader was made with decides what it unpacks: its own file's
    // archive, a medium of volumes it holds to its record, or (a classic
    // loader, without a record) whatever setup.1 it finds.
    const Outcome<std::optional<MediumManifest>> record = DecodeMediumManifest(FPlatform.MediumRecord());
    if (!record) throw Exception(std::string(kMsgPrefix) + kDamagedSetupProgram);
    const std::string programPath = FPlatform.ProgramFilePath();
    if (*record) FMediumCheck = std::make_unique<MediumCheck>(**record, programPath);
    if (*record && (*record)->Kind == MediumKind::CarriedArchive) {
        FMediumCheck->BindCarriedArchive(*QarvCompress1);
        return;
    }

    std::string archivePath = AddBackSlash(FSourceDir) + std::string(kArchiveFileName);
    if (!FPlatform.FileExists(archivePath)) {
        // Started from a shortcut or from a prompt in another folder: the
        // medium is then the folder the loader itself lies in.
        const std::string programDir = programPath.empty() ? std::string() : DirectoryOf(programPath);
        const std::string besideProgram = AddBackSlash(programDir) + std::string(kArchiveFileName);
        if (programDir.empty() || besideProgram == archivePath || !FPlatform.FileExists(besideProgram))
            throw Exception(kMsgNoArchive);
        FSourceDir = programDir;
        archivePath = besideProgram;
    }
    if (FMediumCheck)
        FMediumCheck->BindVolumes(*QarvCompress1, archivePath);
    else
        QarvCompress1->SetCompressedFile(archivePath);
}

void TForm1::CheckRoom() {
    // Read off the directory's records: a member's statistics are built
    // with its name and header, which a product of many thousand members
    // would pay for once more before the first byte is unpacked.
    std::uint64_t needed = 0;
    const TFileHeaders& headers = QarvCompress1->Headers();
    for (std::int32_t index = 0; index < headers.Count(); ++index) {
        const std::int32_t size = headers.ExtentOf(index).OriginalSize;
        if (size > 0) needed += static_cast<std::uint64_t>(size);
    }
    const std::optional<std::uint64_t> free = FPlatform.FreeRoom(FTempPath);
    if (!free || *free >= needed) return;
    // Named as the user knows it: the temporary folder the private one is
    // made in, and the setting that chooses another.
    const std::string parent = ExtractFilePath(RemoveBackSlash(FTempPath));
    const std::string base = RemoveBackSlash(parent);
    throw Exception(RoomMessage(base.empty() || base.back() == ':' ? parent : base, needed, *free,
                                platform::kTemporaryFolderVariable));
}

void TForm1::RunLoader() {
    try {
        OpenArchive();
        QarvCompress1->ReadHeaders();
        const MediumOptions medium = ReadMediumOptions(QarvCompress1->Headers());
        FWaitRequested = medium.WaitForInstaller;
        QarvCompress1->KeepFolders = medium.KeepFolders;

        const std::optional<std::string> tempPath = FPlatform.CreateTemporaryPath();
        if (!tempPath) throw Exception(kMsgNoTempPath);
        FTempPath = *tempPath;
        QarvCompress1->ExtractDirectory = RemoveBackSlash(*tempPath);

        if (QarvCompress1->GetFileCount() <= 0) throw Exception(kMsgNoFiles);
        FInstallerName = QarvCompress1->GetFileStats(0).FileName;
        QarvCompress1->Headers().AddNamesTo(QarvCompress1->FilesToProcess());
        CheckRoom();
        QarvCompress1->DecodeThreads = MachineDecodeThreads();
        // Extract starts by clearing Abort: a close before it is caught here,
        // one during it stops it quietly and is caught after it.
        if (EndIfCancelled()) return;
        QarvCompress1->Extract();
        if (EndIfCancelled()) return;

        // Where the component wrote it, still there when it is started.
        if (FInstallerPath.empty() || !FPlatform.FileExists(FInstallerPath)) throw Exception(kMsgNoInstaller);

        platform::ProgramStart start =
            MakeInstallerStart(FInstallerPath, FSourceDir, FPlatform.Arguments(), FPlatform.ArgumentsAsTyped());
        // Waited for on every system: the folder goes once the installer has ended.
        start.Hosted = true;
        FInstallerProcess = StartInstaller(FPlatform, start);
        FInstallerHold.reset();
        FInstallerStarted = true;
        FApplication.Terminate();
    } catch (const EMediumMismatch& e) {
        ShowFailure();
        throw Exception(std::string(kMsgPrefix) + e.Message);
    } catch (...) {
        ShowFailure();
        throw;
    }
}

bool TForm1::EndIfCancelled() {
    if (!FCancelled) return false;
    FApplication.Terminate();
    return true;
}

void TForm1::ShowFailure() {
    FFailed = true;
    FInstallerHold.reset();
    FView.SetProgressVisible(false);
    FView.SetButtonVisible(true);
}

}  // namespace qarv
