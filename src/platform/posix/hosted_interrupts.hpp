#pragma once
// The interrupt side of hosting a program on POSIX, shared by process_start
// and process_wait; implemented in interrupt_cleanup.cpp beside the handler.
//
// Hosting lasts from just before the program's start until WaitForProgram
// has seen the program and every descendant end. Meanwhile an interrupt
// (SIGINT, SIGTERM, SIGHUP) does not end this process: the handler passes it
// on to the program and notes it, and WaitForProgram acts on it (the grace
// period for the descendants, then the folder, then the end).
#include <signal.h>
#include <sys/types.h>

#include <cstdint>

namespace qarv::platform::posix {

// The interrupts whose handler is installed: the ones this process was
// started with ignored (nohup) stay out, so that blocking them never turns
// an ignored signal into a pending one.
[[nodiscard]] sigset_t HandledInterrupts();

// Starts hosting `program` (passing interrupts on to it); again with the
// same program it changes nothing. Called with HandledInterrupts() blocked,
// so that an interrupt arriving around the start finds the program known.
void BeginHosting(pid_t program);
// The program has ended and is about to be reaped: its process id is no
// longer signalled. Hosting goes on for its descendants.
void StopForwarding();

struct HostedInterrupt {
    int Signal = 0;  // the first interrupt; 0: none
    // Ctrl+C at the terminal (SIGINT sent by the kernel): the terminal sent
    // it to the whole foreground process group, which the loader shares with
    // the program unless that left it.
    bool FromTerminal = false;
    std::int64_t At = 0;  // MonotonicNanoseconds() when it arrived; 0: not yet known
};

// Notes an interrupt (the handler's, or one WaitForProgram took with the
// interrupts blocked; `code` is its siginfo si_code) and passes it on to the
// program, unless the terminal has already sent it there. The first one noted
// decides how this process ends; every one is passed on.
void NoteHostedInterrupt(int sig, int code) noexcept;
[[nodiscard]] HostedInterrupt PendingHostedInterrupt() noexcept;

// Ends hosting. When an interrupt was noted, this process now ends as that
// interrupt would: the registered files and folder removed, the signal raised.
void EndHosting();

[[nodiscard]] std::int64_t MonotonicNanoseconds() noexcept;

}  // namespace qarv::platform::posix
