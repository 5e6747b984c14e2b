#include "loader/loader_platform.hpp"

#include "platform/directories.hpp"
#include "platform/files.hpp"
#include "platform/process_path.hpp"

namespace qarv {

std::string TSystemLoaderPlatform::CurrentDirectory() { return platform::CurrentDirectory(); }

std::optional<std::string> TSystemLoaderPlatform::CreateTemporaryPath() {
    return platform::CreatePrivateTempDirectory();
}

bool TSystemLoaderPlatform::FileExists(const std::string& path) { return platform::FileExists(path); }

std::string TSystemLoaderPlatform::ProgramFilePath() { return platform::ProgramFilePath(); }

platform::TStartResult TSystemLoaderPlatform::StartProgram(const platform::TProgramStart& start) {
    return platform::StartProgram(start);
}

platform::TStartResult TSystemLoaderPlatform::StartProgramElevated(const platform::TProgramStart& start) {
    return platform::StartProgramElevated(start);
}

}  // namespace qarv
