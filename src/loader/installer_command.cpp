#include "loader/installer_command.hpp"

#include "util/paths.hpp"

namespace qarv {

platform::TProgramStart MakeInstallerStart(const std::string& installerPath, const std::string& sourceDir) {
    std::string argument = RemoveBackSlash(sourceDir);
    if (argument.empty()) argument = sourceDir;

    // The argument is deliberately not quoted: installers written for this
    // loader read the rest of their command line as the directory.
    std::string commandLine = "\"" + installerPath + "\" " + argument;
    if (commandLine.size() > kMaxCommandLine) commandLine.resize(kMaxCommandLine);
    return {std::move(commandLine), installerPath, std::move(argument)};
}

}  // namespace qarv
