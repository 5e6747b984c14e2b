#pragma once
// The loader form: one window with a progress bar and one archive component.
// Its first activation unpacks the archive its record names (its own file's,
// or a medium of volumes it checks against the record), or for a classic
// loader setup.1 from the current directory (or, failing that, from the
// loader's folder), into a new temporary folder once it knows the members
// fit there, starts the archive's first member with the medium's directory
// and the loader's own arguments, and ends the application; what follows
// (waiting, the folder's removal) is installer_host.hpp's.
// A failure leaves the window with only its shutdown button, the error goes
// to the application's display, and the program's exit status tells a
// calling script that the installer was not started. Closing the window
// before the installer has started cancels the run.
//
// The form is toolkit-independent: what it draws goes through LoaderView,
// what it asks of the system through LoaderPlatform.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/component/medium_check.hpp"
#include "loader/loader_platform.hpp"
#include "loader/loader_view.hpp"
#include "platform/process_wait.hpp"
#include "util/TComponent.hpp"
#include "util/application.hpp"

namespace qarv {

inline constexpr std::string_view kApplicationTitle = "Setup";
inline constexpr std::string_view kArchiveFileName = "setup.1";

inline constexpr const char* kMsgPrefix = "LOADER: ";
inline constexpr const char* kMsgNoArchive =
    "LOADER: Setup.1 must be in the same directory as the the loader program";
inline constexpr const char* kMsgNoTempPath = "LOADER: Cannot create the temporary path";
inline constexpr const char* kMsgNoFiles = "LOADER: No files in setup.1";
inline constexpr const char* kMsgNoInstaller =
    "LOADER: Cannot find the installation executable file in the temporary "
    "directory";

// The start of the message for a temporary folder too small for the medium;
// RoomMessage gives the whole text.
inline constexpr const char* kMsgNoRoom = "LOADER: Not enough room in ";

inline constexpr int kExitStarted = 0;
inline constexpr int kExitFailed = 1;
// 1602 on Windows, 130 on Linux (platform/process_wait.hpp says why).
inline constexpr int kExitCancelled = platform::kUserCancelledStatus;

// The state a run leaves for the host: the private folder (empty when none
// was made), the started installer (0 when none) and whether the medium
// asks the loader to end with the installer's status.
struct HostedRun {
    std::string TempPath;
    std::intptr_t Installer = 0;
    bool WaitRequested = false;
    int ExitCode = kExitFailed;
};

// "LOADER: Not enough room in FOLDER: 6.0 MB needed, 2.0 MB free"; with
// `chosenBy` (the setting that names the folder) "... in FOLDER (TMPDIR): ...".
[[nodiscard]] std::string RoomMessage(const std::string& folder, std::uint64_t needed, std::uint64_t free,
                                      std::string_view chosenBy = {});

class TForm1 : public TComponent {
public:
    TForm1(LoaderView& view, LoaderPlatform& platform, TApplication& application);
    ~TForm1() override;

    // The archive component, configured as the form was designed: no abort,
    // owAlways, progress to the bar, and no handler that could ask for
    // anything (so a missing volume is an error rather than a question).
    std::unique_ptr<TQarvCompress> QarvCompress1;

    // OnActivate: the first activation repaints the window and runs the
    // loader; every later one does nothing.
    void FormActivate();
    // OnClick of the shutdown button.
    void Button1Click();
    // OnClose: the user closes the window (close box, Alt+F4, the system
    // menu), after which the view ends the application. Before the installer
    // has started and unless the run failed, this cancels: unpacking stops
    // at its next block, nothing is started, and no run begins if none has.
    void FormClose();
    // OnStatus of QarvCompress1: moves the bar to the overall percentage.
    void QarvCompress1Status(TQarvCompress& QarvCompress, const TlzhFileStats& FileStats);
    // OnAfterExtracting of QarvCompress1: notes where the installer, the
    // first member extracted, was written.
    void QarvCompress1AfterExtracting(TQarvCompress& QarvCompress, const TlzhFileStats& FileStats);

    [[nodiscard]] bool Activated() const noexcept { return FActivated; }
    // 0 once the installer has been started, kExitCancelled when the user cancelled, 1
    // otherwise: the program's exit status, unless the loader hands on the
    // installer's own.
    [[nodiscard]] int ExitCode() const noexcept {
        return FInstallerStarted ? kExitStarted : FCancelled ? kExitCancelled : kExitFailed;
    }
    // The medium's directory as read at the start of the run.
    [[nodiscard]] const std::string& SourceDir() const noexcept { return FSourceDir; }
    // What the loader needs to host the installer once its window is gone.
    [[nodiscard]] HostedRun Hosting() const;

private:
    // Chooses the archive and the medium's directory (FSourceDir).
    void OpenArchive();
    // Refuses a medium whose members do not fit beside each other in the
    // temporary folder, before anything is written there.
    void CheckRoom();
    void RunLoader();
    // Whether the user has cancelled; if so, the application is asked to end.
    [[nodiscard]] bool EndIfCancelled();
    // Leaves the window with its shutdown button alone.
    void ShowFailure();

    LoaderView& FView;
    LoaderPlatform& FPlatform;
    TApplication& FApplication;
    bool FActivated = false;
    bool FInstallerStarted = false;
    bool FFailed = false;
    bool FCancelled = false;
    std::string FSourceDir;
    std::string FInstallerName;  // entry 0's stored name
    std::string FInstallerPath;  // empty until the installer has been written
    std::string FTempPath;       // the private folder; empty until it exists
    std::intptr_t FInstallerProcess = 0;
    bool FWaitRequested = false;  // the medium asks for the installer's status
    // Holds the medium to the loader's record and keeps each checked file
    // open until the run ends; null for a classic loader.
    std::unique_ptr<MediumCheck> FMediumCheck;
    // The installer's file, held open from when it is whole until it has started.
    std::unique_ptr<platform::TFileStream> FInstallerHold;
};

}  // namespace qarv
