#include "platform/interrupt_cleanup.hpp"

#include <signal.h>
#include <unistd.h>

#include "platform/interrupt_slots.hpp"
#include "platform/posix/tree_removal.hpp"

namespace qarv::platform {
namespace {

using namespace detail;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: unlink, the tree removal, sigaction,
// sigprocmask, raise.
void EndAsSignalWould(int sig) {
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
}

extern "C" void OnInterrupt(int sig) {
    if (gGuardDepth.load() > 0) {
        gPendingInterrupt.store(sig);
        if (const auto child = static_cast<pid_t>(gForwardTo.load()); child > 0) (void)kill(child, sig);
        return;
    }
    EndAsSignalWould(sig);
}

}  // namespace

void InstallInterruptCleanup() {
    for (const int sig : kSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESTART;
        (void)sigaction(sig, &action, nullptr);
    }
}

int RegisterTemporaryFile(const std::string& path) { return ClaimSlot(path); }

void UnregisterTemporaryFile(int slot) { ReleaseSlot(slot); }

void RegisterTemporaryFolder(const std::string& path) { SetFolderSlot(path); }

void ForwardInterruptsTo(std::intptr_t process) { gForwardTo.store(process); }

InterruptGuard::InterruptGuard() { gGuardDepth.fetch_add(1); }

InterruptGuard::~InterruptGuard() {
    if (gGuardDepth.fetch_sub(1) != 1) return;
    const int sig = gPendingInterrupt.exchange(0);
    if (sig != 0) EndAsSignalWould(sig);
}

}  // namespace qarv::platform
