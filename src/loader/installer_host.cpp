#include "loader/installer_host.hpp"

#include "platform/process_wait.hpp"

namespace qarv {

int HostInstaller(const HostedRun& run, LoaderPlatform& platform) {
    int exitCode = run.ExitCode;
    // Nobody else will ever remove what the run unpacked: the folder goes
    // once the installer and what it started have ended, or at once when no
    // installer was started. An installer started without anything to wait
    // for (a start through the shell may give none) keeps it: it may still
    // be reading from it.
    if (run.ExitCode == kExitStarted) {
        if (run.Installer == 0) return exitCode;
        const int installerStatus = platform.WaitForProgram(run.Installer);
        if (platform::kAlwaysHandsOnInstallerStatus || run.WaitRequested) exitCode = installerStatus;
    }
    if (!run.TempPath.empty()) platform.RemoveTemporaryFolder(run.TempPath);
    return exitCode;
}

}  // namespace qarv
