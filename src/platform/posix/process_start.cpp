#include "platform/process_start.hpp"

#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace qarv::platform {

StartResult StartProgram(const ProgramStart& start) {
    // Archives carry no permission bits; the extracted installer needs its
    // owner's execute bit to be started at all.
    struct stat info {};
    if (::stat(start.Program.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) == 0)
        ::chmod(start.Program.c_str(), (info.st_mode & 07777) | S_IXUSR);

    std::string program = start.Program;
    std::string argument = start.Argument;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // glibc reports a failed exec (ENOEXEC, EACCES, ...) as the result.
    const int error = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (error == 0) return {StartStatus::Started, {}};
    return {StartStatus::Failed, std::strerror(error)};
}

StartResult StartProgramElevated(const ProgramStart& /*start*/) {
    return {StartStatus::Failed, std::strerror(EPERM)};
}

}  // namespace qarv::platform
