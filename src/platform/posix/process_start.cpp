#include "platform/process_start.hpp"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/hosted_interrupts.hpp"

extern char** environ;

namespace qarv::platform {
namespace {

// What the program starts with whatever this process was started with: an
// empty signal mask, and the default action for the signals that launchers
// (daemons, interpreters such as Python) leave ignored by accident and that
// programs rely on: SIGCHLD (or their children are reaped by the kernel and
// their own waiting fails), SIGPIPE and SIGXFSZ. SIGINT, SIGTERM and SIGHUP
// keep an ignored action (nohup, a background job of a shell script): that
// is the launcher's deliberate wish, and this process keeps it too.
// Handled signals become default by the exec anyway.
class SpawnSignals {
public:
    SpawnSignals() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int sig : {SIGCHLD, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, sig);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSignals() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnSignals(const SpawnSignals&) = delete;
    SpawnSignals& operator=(const SpawnSignals&) = delete;

    [[nodiscard]] const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
};

}  // namespace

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
    const SpawnSignals signals;
    // A hosted program is hosted from before its start: an interrupt that
    // arrives meanwhile waits, blocked, until the program is known, and is
    // then passed on to it (hosted_interrupts.hpp) instead of removing the
    // folder under a program that was never told.
    const sigset_t interrupts = posix::HandledInterrupts();
    sigset_t previous;
    if (start.Hosted) ::pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
    pid_t child = 0;
    // No file actions: the installer shares this process's terminal and
    // process group, so a console installer can ask its questions. glibc
    // reports a failed exec (ENOEXEC, EACCES, ...) as the result.
    const int error = ::posix_spawn(&child, start.Program.c_str(), nullptr, signals.Get(), argv.data(), environ);
    if (start.Hosted) {
        if (error == 0) posix::BeginHosting(child);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    if (error == 0) return {StartStatus::Started, {}, child};
    return {StartStatus::Failed, std::strerror(error)};
}

StartResult StartProgramElevated(const ProgramStart& /*start*/) {
    return {StartStatus::Failed, std::strerror(EPERM)};
}

}  // namespace qarv::platform
