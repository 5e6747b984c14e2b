#pragma once
// Removing unfinished output when the user interrupts: files that are being
// filled under a temporary name are registered here, and an interrupt
// (Ctrl+C, SIGTERM, a closed terminal or console) deletes them before the
// process ends the way that interrupt would have ended it. A process ended
// by a signal runs no destructors, so this is the only clean-up it gets.
#include <string>

namespace qarv::platform {

// Installs the handlers; a program calls it once, early. On POSIX a signal
// the process was started with ignored (nohup) stays ignored.
void InstallInterruptCleanup();

// Registers a file to delete on interrupt. Returns its slot, or -1 when the
// fixed table is full or the path is too long (the file is then merely not
// cleaned up on interrupt).
int RegisterTemporaryFile(const std::string& path);
// Forgets a slot returned by RegisterTemporaryFile; -1 is ignored.
void UnregisterTemporaryFile(int slot);

// Registers the one folder that an interrupt removes with all it holds (the
// loader's private folder, where the installer may have written too); an
// empty path forgets it. While this process hosts a program it started
// (process_start.hpp's Hosted), an interrupt on POSIX is passed on to that
// program and its descendants instead, and the folder goes only once they
// have ended, within a grace period (process_wait.hpp's WaitForProgram).
void RegisterTemporaryFolder(const std::string& path);

// Holds interrupts back while one lives; an interrupt that arrives meanwhile
// takes effect when the last guard ends. For short sections that must not be
// cut in two, such as renaming a finished file and unregistering it.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

}  // namespace qarv::platform
