#pragma once
// What the loader does once its window is gone: on Linux always, on Windows
// when the medium asks for it, it waits for the installer, ends with its
// exit status and removes its private folder (also after a failed run).
// Otherwise the classic run: the folder stays, the status is the run's own.
#include "loader/loader_platform.hpp"
#include "loader/mainform_LoadProgram.hpp"

namespace qarv {

// The program's exit status.
[[nodiscard]] int HostInstaller(const HostedRun& run, LoaderPlatform& platform);

}  // namespace qarv
