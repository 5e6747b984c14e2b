#pragma once
// What the loader does once its window is gone: it waits for the installer
// and what it started, then removes its private folder (at once after a
// run that started none; never under an installer it cannot wait for). It ends with the installer's exit status on Linux
// always and on Windows when the medium asks for it; otherwise with the
// run's own (0: started, as the classic loader ends).
#include "loader/loader_platform.hpp"
#include "loader/mainform_LoadProgram.hpp"

namespace qarv {

// The program's exit status.
[[nodiscard]] int HostInstaller(const HostedRun& run, LoaderPlatform& platform);

}  // namespace qarv
