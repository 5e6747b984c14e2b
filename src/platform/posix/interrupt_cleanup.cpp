#include "platform/interrupt_cleanup.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/interrupt_slots.hpp"
#include "platform/posix/hosted_interrupts.hpp"
#include "platform/posix/tree_removal.hpp"

namespace qarv::platform {
namespace {

using namespace detail;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The hosting state (hosted_interrupts.hpp). Plain lock-free atomics: the
// handler reads and writes them.
std::atomic<bool> gHosting{false};
std::atomic<pid_t> gHostedProgram{0};  // 0 once it has ended
std::atomic<int> gHostedSignal{0};
std::atomic<bool> gHostedFromTerminal{false};
std::atomic<std::int64_t> gHostedAt{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);

[[noreturn]] void WaitToBeEnded() {
    for (;;) (void)pause();
}

// Only async-signal-safe calls: unlink, the tree removal, sigaction,
// sigprocmask, raise, nanosleep, pause. One thread ends the process: any
// other that gets here, or begins a guarded step afterwards, waits for
// that. Guarded steps already under way on other threads finish first, so
// a file one of them is creating is registered before the clean-up runs.
[[noreturn]] void EndAsSignalWould(int sig) {
    if (gEnding.exchange(1) != 0) WaitToBeEnded();
    for (int waited = 0; gGuardDepth.load() > 0 && waited < 2000; ++waited) {
        const timespec millisecond{0, 1'000'000};
        (void)nanosleep(&millisecond, nullptr);
    }
    RemoveRegisteredFiles([](const char* path) { (void)unlink(path); });
    RemoveRegisteredFolder([](const char* path) { (void)posix::RemoveTreeNow(path); });
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    (void)sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    (void)sigprocmask(SIG_UNBLOCK, &set, nullptr);
    (void)raise(sig);
    _exit(128 + sig);  // not reached: the default action of these signals ends the process
}

extern "C" void OnInterrupt(int sig, siginfo_t* info, void* /*context*/) {
    if (gHosting.load()) {
        posix::NoteHostedInterrupt(sig, info != nullptr ? info->si_code : SI_USER);
        return;
    }
    if (gGuardDepth.load() > 0) {
        gPendingInterrupt.store(sig);
        return;
    }
    EndAsSignalWould(sig);
}

bool IsHandled(int sig) {
    struct sigaction current {};
    return sigaction(sig, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0 &&
           current.sa_sigaction == OnInterrupt;
}

}  // namespace

void InstallInterruptCleanup() {
    for (const int sig : kSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_sigaction = OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESTART | SA_SIGINFO;
        (void)sigaction(sig, &action, nullptr);
    }
}

int RegisterTemporaryFile(const std::string& path) { return ClaimSlot(path); }

void UnregisterTemporaryFile(int slot) { ReleaseSlot(slot); }

void RegisterTemporaryFolder(const std::string& path) { SetFolderSlot(path); }

InterruptGuard::InterruptGuard() {
    gGuardDepth.fetch_add(1);
    if (gEnding.load() == 0) return;
    gGuardDepth.fetch_sub(1);
    WaitToBeEnded();
}

InterruptGuard::~InterruptGuard() {
    if (gGuardDepth.fetch_sub(1) != 1) return;
    const int sig = gPendingInterrupt.exchange(0);
    if (sig != 0) EndAsSignalWould(sig);
}

namespace posix {

sigset_t HandledInterrupts() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kSignals)
        if (IsHandled(sig)) sigaddset(&set, sig);
    return set;
}

void BeginHosting(pid_t program) {
    gHostedProgram.store(program);
    gHosting.store(true);
}

void StopForwarding() { gHostedProgram.store(0); }

// Async-signal-safe: kill, getpgid and getpgrp are plain system calls,
// clock_gettime is on the POSIX list.
void NoteHostedInterrupt(int sig, int code) noexcept {
    const bool fromTerminal = sig == SIGINT && code == SI_KERNEL;
    int none = 0;
    if (gHostedSignal.compare_exchange_strong(none, sig)) {
        gHostedFromTerminal.store(fromTerminal);
        gHostedAt.store(MonotonicNanoseconds());
    }
    const pid_t program = gHostedProgram.load();
    if (program <= 0) return;
    // Ctrl+C has reached the program already when it shares the terminal's
    // foreground group with this process: a second SIGINT could cut short
    // what it does about the first.
    if (fromTerminal && getpgid(program) == getpgrp()) return;
    (void)kill(program, sig);
}

HostedInterrupt PendingHostedInterrupt() noexcept {
    HostedInterrupt interrupt;
    interrupt.Signal = gHostedSignal.load();
    if (interrupt.Signal == 0) return interrupt;
    interrupt.FromTerminal = gHostedFromTerminal.load();
    interrupt.At = gHostedAt.load();
    return interrupt;
}

void EndHosting() {
    gHostedProgram.store(0);
    gHosting.store(false);
    // From here an interrupt ends this process in its handler, as before hosting.
    const int sig = gHostedSignal.exchange(0);
    if (sig != 0) EndAsSignalWould(sig);
}

std::int64_t MonotonicNanoseconds() noexcept {
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace posix
}  // namespace qarv::platform
