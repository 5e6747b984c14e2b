#pragma once
// Waiting for a started program as its host: until it and the work it
// started have ended, with its exit status.
#include <cstdint>

namespace qarv::platform {

// Whether the loader hosts its installer on this system whatever the medium
// says. Linux users expect a self-extracting installer to wait, hand on the
// exit status and leave nothing behind; Windows keeps the classic run unless
// the medium asks for waiting.
#ifdef _WIN32
inline constexpr bool kAlwaysHostsInstaller = false;
#else
inline constexpr bool kAlwaysHostsInstaller = true;
#endif

// Makes this process the one that orphaned descendants are handed to (a
// Linux child subreaper), so that WaitForProgram also waits for background
// work a program leaves behind. Call it before starting the program;
// elsewhere it does nothing.
void AdoptOrphans();

// Waits for the process of a StartResult and for what it started: on Linux
// every adopted descendant, on Windows the processes of its job. Returns its
// exit status: POSIX 128 + the signal's number when a signal ended it;
// Windows the exit code, all 32 bits. An interrupt meanwhile is passed on to
// the program and ends this process once the program has ended, its
// registered folder removed.
[[nodiscard]] int WaitForProgram(std::intptr_t process);

}  // namespace qarv::platform
