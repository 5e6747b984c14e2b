#pragma once
// Starting the installer: fire and forget, never through a shell.
#include <string>

namespace qarv::platform {

// Both forms of one start request. Windows runs CommandLine (WinExec
// parses it); POSIX passes Program and Argument as argv and never parses text.
struct TProgramStart {
    std::string CommandLine;
    std::string Program;
    std::string Argument;
};

// Starts the program shown normally and does not wait for it. POSIX first
// gives the file its owner's execute bit, which archives do not record.
// False when the program could not be started.
bool StartProgram(const TProgramStart& start);

}  // namespace qarv::platform
