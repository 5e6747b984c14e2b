#pragma once
// The installer's start: its command line made from its path and the
// medium's directory, and the start itself, with a failure reported.
#include <optional>
#include <string>
#include <vector>

#include "loader/loader_platform.hpp"
#include "platform/process_start.hpp"

namespace qarv {

// The installer path in double quotes, a space and the source directory
// without its trailing delimiter (a drive root "D:\" becomes "D:"), whole
// however long, in double quotes only when it holds a space or a tab; the
// same two values, never quoted, as argv for POSIX.
// The POSIX root "/" stays "/": an empty argument would name no directory.
// The loader's own arguments follow the directory unchanged: in argv as
// they are; on the command line as typed when `argumentsAsTyped` gives them
// (the rest of the loader's own command line), else each quoted by the
// Windows rules.
[[nodiscard]] platform::ProgramStart MakeInstallerStart(const std::string& installerPath,
                                                         const std::string& sourceDir,
                                                         const std::vector<std::string>& arguments = {},
                                                         const std::optional<std::string>& argumentsAsTyped = {});

// Starts the installer as the platform allows. An installer that asks for
// administrator rights is started again through the shell, where Windows
// asks the user for consent. Any start that still fails raises an
// Exception naming the installer's file and the system's reason. Returns
// what the platform can wait for (0: nothing).
std::intptr_t StartInstaller(LoaderPlatform& platform, const platform::ProgramStart& start);

// The message of that exception.
[[nodiscard]] std::string CannotStartMessage(const std::string& installerPath, const std::string& reason);

}  // namespace qarv
