#include "loader/installer_start.hpp"

#include "util/Exception.hpp"
#include "util/paths.hpp"

namespace qarv {

std::string CannotStartMessage(const std::string& installerPath, const std::string& reason) {
    return "LOADER: Cannot start the installation program " + ExtractFileName(installerPath) + ": " + reason;
}

void StartInstaller(TLoaderPlatform& platform, const platform::TProgramStart& start) {
    platform::TStartResult result = platform.StartProgram(start);
    if (result.Status == platform::TStartStatus::ElevationRequired) result = platform.StartProgramElevated(start);
    if (result.Status != platform::TStartStatus::Started)
        throw Exception(CannotStartMessage(start.Program, result.Reason));
}

}  // namespace qarv
