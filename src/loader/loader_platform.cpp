#include "loader/loader_platform.hpp"

#include "loader/own_medium_record.hpp"
#include "platform/directories.hpp"
#include "platform/files.hpp"
#include "platform/folder_removal.hpp"
#include "platform/free_room.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/process_path.hpp"
#include "platform/process_wait.hpp"
#include "platform/program_arguments.hpp"

namespace qarv {

std::string SystemLoaderPlatform::CurrentDirectory() { return platform::CurrentDirectory(); }

std::optional<std::string> SystemLoaderPlatform::CreateTemporaryPath() {
    std::optional<std::string> path = platform::CreatePrivateTempDirectory();
    // Whatever the run leaves there, an interrupt takes the whole folder.
    if (path) platform::RegisterTemporaryFolder(*path);
    return path;
}

bool SystemLoaderPlatform::FileExists(const std::string& path) { return platform::FileExists(path); }

std::string SystemLoaderPlatform::ProgramFilePath() { return platform::ProgramFilePath(); }

platform::StartResult SystemLoaderPlatform::StartProgram(const platform::ProgramStart& start) {
    // ElevationRequired comes back as a status, on which StartInstaller tries
    // StartProgramElevated.
    return platform::StartProgram(start);
}

platform::StartResult SystemLoaderPlatform::StartProgramElevated(const platform::ProgramStart& start) {
    return platform::StartProgramElevated(start);
}

std::optional<std::uint64_t> SystemLoaderPlatform::FreeRoom(const std::string& folder) {
    return platform::FreeRoom(folder);
}

std::optional<std::string> SystemLoaderPlatform::ArgumentsAsTyped() {
    // With no value here, MakeInstallerStart quotes the argument list itself.
    return platform::ProgramArgumentsAsTyped(arguments_);
}

int SystemLoaderPlatform::WaitForProgram(std::intptr_t process) { return platform::WaitForProgram(process); }

void SystemLoaderPlatform::RemoveTemporaryFolder(const std::string& path) {
    (void)platform::RemoveFolderTree(path);
    // Cleared only after the removal, so that an interrupt during it still finds the folder
    // registered.
    platform::RegisterTemporaryFolder({});
}

std::span<const std::uint8_t> SystemLoaderPlatform::MediumRecord() { return OwnMediumRecord(); }

}  // namespace qarv
