#include "loader/installer_host.hpp"

#include "platform/process_wait.hpp"

namespace qarv {

int HostInstaller(const HostedRun& run, LoaderPlatform& platform) {
    // A run that started no installer leaves nothing behind, on every system:
    // nobody else will ever remove what it unpacked.
    if (run.ExitCode != kExitStarted) {
        if (!run.TempPath.empty()) platform.RemoveTemporaryFolder(run.TempPath);
        return run.ExitCode;
    }
    if (!platform::kAlwaysHostsInstaller && !run.WaitRequested) return run.ExitCode;
    int exitCode = run.ExitCode;
    if (run.Installer != 0) exitCode = platform.WaitForProgram(run.Installer);
    if (!run.TempPath.empty()) platform.RemoveTemporaryFolder(run.TempPath);
    return exitCode;
}

}  // namespace qarv
