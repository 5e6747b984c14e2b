#pragma once
// Starting the extracted installer, and reporting a start that failed.
#include <string>

#include "loader/loader_platform.hpp"

namespace qarv {

// Starts the installer as the platform allows. An installer that asks for
// administrator rights is started again through the shell, where Windows
// asks the user for consent. Any start that still fails raises an
// Exception naming the installer's file and the system's reason.
void StartInstaller(TLoaderPlatform& platform, const platform::TProgramStart& start);

// The message of that exception.
[[nodiscard]] std::string CannotStartMessage(const std::string& installerPath, const std::string& reason);

}  // namespace qarv
