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

    std::vector<std::string> texts{start.Program, start.Argument};
    texts.insert(texts.end(), start.FurtherArguments.begin(), start.FurtherArguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // No file actions: the installer shares this process's terminal, so a
    // console installer can ask its questions. glibc reports a failed exec
    // (ENOEXEC, EACCES, ...) as the result.
    const int error = ::posix_spawn(&child, start.Program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error == 0) return {StartStatus::Started, {}, child};
    return {StartStatus::Failed, std::strerror(error)};
}

StartResult StartProgramElevated(const ProgramStart& /*start*/) {
    return {StartStatus::Failed, std::strerror(EPERM)};
}

}  // namespace qarv::platform
