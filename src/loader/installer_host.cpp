#include "loader/installer_host.hpp"

#include "platform/process_wait.hpp"

namespace qarv {

int HostInstaller(const HostedRun& run, LoaderPlatform& platform) {
    int exitCode = run.ExitCode;
    // Nobody else will ever remove what the run unpacked: the folder goes
    // once the installer and what it started have ended, or at once when no
    // installer was started.
    if (run.ExitCode == kExitStarted && run.Installer != 0) {
        const int installerStatus = platform.WaitForProgram(run.Installer);
        if (platform::kAlwaysHandsOnInstallerStatus || run.WaitRequested) exitCode = installerStatus;
    }
    if (!run.TempPath.empty()) platform.RemoveTemporaryFolder(run.TempPath);
    return exitCode;
}

}  // namespace qarv
