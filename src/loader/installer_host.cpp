#include "loader/installer_host.hpp"

#include "platform/process_wait.hpp"

namespace qarv {

int HostInstaller(const HostedRun& run, LoaderPlatform& platform) {
    if (!platform::kAlwaysHostsInstaller && !run.WaitRequested) return run.ExitCode;
    int exitCode = run.ExitCode;
    if (run.Installer != 0) exitCode = platform.WaitForProgram(run.Installer);
    if (!run.TempPath.empty()) platform.RemoveTemporaryFolder(run.TempPath);
    return exitCode;
}

}  // namespace qarv
