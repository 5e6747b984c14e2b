#pragma once
// Waiting for a started program as its host: until it and the work it
// started have ended, with its exit status.
#include <cstdint>

namespace qarv::platform {

// Whether the loader ends with its installer's exit status on this system
// whatever the medium says. It waits for the installer everywhere, so that
// nothing it unpacked is left behind; Linux users also expect a
// self-extracting installer to hand on the status, while Windows keeps the
// classic status 0 unless the medium asks for the installer's.
#ifdef _WIN32
inline constexpr bool kAlwaysHandsOnInstallerStatus = false;
#else
inline constexpr bool kAlwaysHandsOnInstallerStatus = true;
#endif

// The status of a run the user cancelled. Windows: the one Windows Installer
// and deployment tools know as "cancelled by the user" (ERROR_INSTALL_USEREXIT).
// Linux keeps 8 bits of a status, so 1602 would arrive as 66: 130 instead,
// as a shell reports a program the user stopped with Ctrl-C.
#ifdef _WIN32
inline constexpr int kUserCancelledStatus = 1602;
#else
inline constexpr int kUserCancelledStatus = 130;
#endif

// Makes this process fit to host programs, whatever it was started with.
// Call it once, early. Linux: it becomes the one that orphaned descendants
// are handed to (a child subreaper), so that WaitForProgram also waits for
// background work a program leaves behind; SIGCHLD gets its default action
// back (ignored, it would let the kernel reap the program, its status
// lost); SIGPIPE is ignored (a closed output must not end the host midway);
// the signal mask is emptied. Elsewhere it does nothing.
void PrepareHosting();

// Waits for the process of a StartResult and for what it started: on Linux
// every adopted descendant, on Windows the processes of its job. Returns its
// exit status: POSIX 128 + the signal's number when a signal ended it;
// Windows the exit code, all 32 bits.
// POSIX, interrupted (SIGINT, SIGTERM, SIGHUP, from the program's start on):
// the signal is passed on to the program at once and to its other
// descendants as soon as this waiting sees it (a Ctrl+C, which the terminal
// sent to the whole foreground group, only to those outside this process's
// group); they have a grace period of 10 seconds to end, then get SIGKILL;
// once they have ended (or 2 seconds after SIGKILL), the registered folder is
// removed and this process ends by that signal, without returning.
[[nodiscard]] int WaitForProgram(std::intptr_t process);

}  // namespace qarv::platform
