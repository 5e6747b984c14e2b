#pragma once
// The job object that groups a hosted program with the processes it starts,
// so that waiting for it covers them too.
#include <windows.h>

namespace qarv::platform::win32 {

// Puts a process, created suspended, into the host's job. Where the system
// does not allow it (Windows 7 inside another job), the process runs
// without one and only it is waited for.
void JoinHostJob(HANDLE process);

}  // namespace qarv::platform::win32
