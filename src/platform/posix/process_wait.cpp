#include "platform/process_wait.hpp"

#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>

#include "platform/interrupt_cleanup.hpp"

namespace qarv::platform {
namespace {

constexpr int kSignalledBase = 128;  // as shells report a process ended by a signal

int StatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return kSignalledBase + WTERMSIG(status);
    return 1;
}

// Reaps adopted descendants until none is left. No guard here: an interrupt
// now ends the loader at once, its folder removed; Ctrl+C reaches the
// descendants through the terminal anyway.
void ReapDescendants() {
    for (;;) {
        if (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) continue;
        return;  // ECHILD: nothing left
    }
}

}  // namespace

void AdoptOrphans() {
#ifdef __linux__
    (void)::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
#endif
}

int WaitForProgram(std::intptr_t process) {
    const auto child = static_cast<pid_t>(process);
    int status = 0;
    {
        // An interrupt is passed on while the program runs and ends this
        // process when the guard ends, folder removed.
        InterruptGuard guard;
        ForwardInterruptsTo(process);
        siginfo_t info{};
        // Noted without reaping first, so that its process id cannot be
        // reused while interrupts may still be sent to it.
        while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        ForwardInterruptsTo(0);
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) return 1;
        }
    }
    ReapDescendants();
    return StatusOf(status);
}

}  // namespace qarv::platform
