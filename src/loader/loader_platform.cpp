#include "loader/loader_platform.hpp"

#include "platform/directories.hpp"
#include "platform/files.hpp"
#include "platform/process_path.hpp"

namespace qarv {

std::string SystemLoaderPlatform::CurrentDirectory() { return platform::CurrentDirectory(); }

std::optional<std::string> SystemLoaderPlatform::CreateTemporaryPath() {
    return platform::CreatePrivateTempDirectory();
}

bool SystemLoaderPlatform::FileExists(const std::string& path) { return platform::FileExists(path); }

std::string SystemLoaderPlatform::ProgramFilePath() { return platform::ProgramFilePath(); }

platform::StartResult SystemLoaderPlatform::StartProgram(const platform::ProgramStart& start) {
    return platform::StartProgram(start);
}

platform::StartResult SystemLoaderPlatform::StartProgramElevated(const platform::ProgramStart& start) {
    return platform::StartProgramElevated(start);
}

}  // namespace qarv
