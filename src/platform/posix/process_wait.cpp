#include "platform/process_wait.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/hosted_interrupts.hpp"

namespace qarv::platform {
namespace {

constexpr int kSignalledBase = 128;  // as shells report a process ended by a signal

// After an interrupt, the program and its descendants have this long to end
// (ten seconds, as `docker stop` gives): enough to undo what an installer
// half did, short enough for a user waiting at the terminal or a system
// shutting down. Then every one left gets SIGKILL, and after kKillWait more
// the folder goes whatever still runs (a process in uninterruptible sleep,
// a setuid helper this process may not signal). README, "What the loader
// does", says the same.
constexpr std::int64_t kGraceNanoseconds = 10'000'000'000;
constexpr std::int64_t kKillWaitNanoseconds = 2'000'000'000;
// How often SIGKILL is sent again meanwhile, for a process caught forking.
constexpr std::int64_t kKillRepeatNanoseconds = 100'000'000;

int StatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return kSignalledBase + WTERMSIG(status);
    return 1;
}

struct Relative {
    pid_t Pid;
    pid_t Parent;
    pid_t Group;
};

// Every process below this one, from /proc: the program, what it started,
// and what was handed to this process as a subreaper. Empty without /proc.
std::vector<Relative> Descendants() {
    std::vector<Relative> all;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') continue;
            char path[32];
            std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
            const int file = ::open(path, O_RDONLY | O_CLOEXEC);
            if (file < 0) continue;
            // "pid (name) state ppid pgrp ...": the name holds at most 15
            // bytes, any of them ')'; what follows it holds none.
            char text[256];
            const ssize_t length = ::read(file, text, sizeof text - 1);
            ::close(file);
            if (length <= 0) continue;
            text[length] = '\0';
            const char* name_end = std::strrchr(text, ')');
            char state = 0;
            int parent = 0;
            int group = 0;
            if (name_end == nullptr || std::sscanf(name_end + 1, " %c %d %d", &state, &parent, &group) != 3) continue;
            all.push_back({static_cast<pid_t>(pid), parent, group});
        }
        ::closedir(proc);
    }
    std::vector<Relative> below;
    std::vector<pid_t> parents{::getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const Relative& process : all) {
            if (process.Parent != parent) continue;
            below.push_back(process);
            parents.push_back(process.Pid);
        }
    }
    return below;
}

// The program, noted without reaping it first, so that its process id
// cannot be reused while interrupts may still be sent to it; then reaped.
// False while it runs.
bool ProgramEnded(pid_t program, int& status) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
        if (info.si_pid == 0) return false;
    } else if (errno == EINTR) {
        return false;
    }
    posix::StopForwarding();
    int raw = 0;
    while (::waitpid(program, &raw, 0) < 0) {
        if (errno != EINTR) return true;  // not a child of ours: status 1
    }
    status = StatusOf(raw);
    return true;
}

// Reaps what has ended; false once no child is left.
bool ChildrenLeft() {
    for (;;) {
        const pid_t reaped = ::waitpid(-1, nullptr, WNOHANG);
        if (reaped > 0) continue;
        return reaped == 0 || errno != ECHILD;
    }
}

}  // namespace

void PrepareHosting() {
#ifdef __linux__
    (void)::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
#endif
    // Ignored (or SA_NOCLDWAIT), SIGCHLD would let the kernel reap the
    // program: its status lost, and nothing left to wait for.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    (void)::sigaction(SIGCHLD, &action, nullptr);
    // A closed output (the terminal gone, `setup | head`) must not end this
    // process in the middle of unpacking or hosting: a failed write is
    // harmless here. The program gets SIGPIPE's default back (process_start).
    action.sa_handler = SIG_IGN;
    (void)::sigaction(SIGPIPE, &action, nullptr);
    // A blocked interrupt or SIGCHLD would be held back for good.
    sigset_t none;
    sigemptyset(&none);
    (void)::pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

int WaitForProgram(std::intptr_t process) {
    const auto program = static_cast<pid_t>(process);
    // Woken by a child's end or an interrupt, taken here with sigtimedwait:
    // blocked, neither can slip in between a look and the wait.
    sigset_t wake = posix::HandledInterrupts();
    sigaddset(&wake, SIGCHLD);
    sigset_t previous;
    (void)::pthread_sigmask(SIG_BLOCK, &wake, &previous);
    posix::BeginHosting(program);  // already so for a Hosted start

    int status = 1;
    bool programRuns = true;
    bool othersTold = false;
    std::int64_t deadline = 0;  // the grace period's end, once interrupted
    std::int64_t killedAt = 0;  // when SIGKILL was first sent
    for (;;) {
        if (programRuns && ProgramEnded(program, status)) programRuns = false;
        if (!programRuns && !ChildrenLeft()) break;
        timespec timeout{};
        const timespec* wait = nullptr;  // until a child ends or an interrupt comes
        if (const posix::HostedInterrupt interrupt = posix::PendingHostedInterrupt(); interrupt.Signal != 0) {
            const std::int64_t now = posix::MonotonicNanoseconds();
            if (deadline == 0) deadline = (interrupt.At != 0 ? interrupt.At : now) + kGraceNanoseconds;
            if (!othersTold) {
                // The program has had it; every other descendant gets it now,
                // as Ctrl+C gives it to the whole group. A Ctrl+C reached
                // those in this process's group already.
                othersTold = true;
                const pid_t ownGroup = ::getpgrp();
                for (const Relative& other : Descendants())
                    if (other.Pid != program && !(interrupt.FromTerminal && other.Group == ownGroup))
                        (void)::kill(other.Pid, interrupt.Signal);
            }
            std::int64_t next = deadline;
            if (now >= deadline) {
                if (killedAt == 0) killedAt = now;
                if (now >= killedAt + kKillWaitNanoseconds) break;  // left behind
                if (programRuns) (void)::kill(program, SIGKILL);
                for (const Relative& other : Descendants()) (void)::kill(other.Pid, SIGKILL);
                next = std::min(now + kKillRepeatNanoseconds, killedAt + kKillWaitNanoseconds);
            }
            const std::int64_t left = std::max<std::int64_t>(next - now, 0);
            timeout.tv_sec = static_cast<time_t>(left / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(left % 1'000'000'000);
            wait = &timeout;
        }
        siginfo_t info{};
        const int got = ::sigtimedwait(&wake, &info, wait);
        if (got > 0 && got != SIGCHLD) posix::NoteHostedInterrupt(got, info.si_code);
    }
    (void)::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Interrupted: the folder goes only now, and this process ends as the
    // interrupt would have ended it.
    posix::EndHosting();
    return status;
}

}  // namespace qarv::platform
