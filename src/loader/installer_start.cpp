#include "loader/installer_start.hpp"

#include "util/Exception.hpp"
#include "util/command_line.hpp"
#include "util/paths.hpp"

namespace qarv {

platform::ProgramStart MakeInstallerStart(const std::string& installerPath, const std::string& sourceDir,
                                          const std::vector<std::string>& arguments,
                                          const std::optional<std::string>& argumentsAsTyped) {
    std::string argument = RemoveBackSlash(sourceDir);
    if (argument.empty()) argument = sourceDir;

    // Installers written for this loader read the rest of their command line
    // as the directory, so a folder keeps its bare form where it is one
    // argument anyway. With a space or a tab every installer that reads its
    // arguments the usual way would get pieces, and with arguments after it
    // none could tell where it ends: then it is quoted as every Windows
    // program reads it back (trailing backslashes doubled, so that none
    // escapes the closing quote).
    // Never cut: a cut line would name another folder.
    const bool splits = argument.find_first_of(" \t") != std::string::npos;
    std::string commandLine = "\"" + installerPath + "\" " + (splits ? QuoteArgument(argument) : argument);
    // The loader's own arguments follow as they were typed, so that the
    // installer splits them by its own rules; a list is quoted so that every
    // Windows program reads each back as given.
    const std::string further = argumentsAsTyped ? *argumentsAsTyped : JoinArguments(arguments);
    if (!further.empty()) commandLine += ' ' + further;
    return {std::move(commandLine), installerPath, std::move(argument), arguments};
}

std::string CannotStartMessage(const std::string& installerPath, const std::string& reason) {
    return "LOADER: Cannot start the installation program " + ExtractFileName(installerPath) + ": " + reason;
}

std::intptr_t StartInstaller(LoaderPlatform& platform, const platform::ProgramStart& start) {
    platform::StartResult result = platform.StartProgram(start);
    if (result.Status == platform::StartStatus::ElevationRequired) result = platform.StartProgramElevated(start);
    if (result.Status != platform::StartStatus::Started)
        throw Exception(CannotStartMessage(start.Program, result.Reason));
    return result.Process;
}

}  // namespace qarv
