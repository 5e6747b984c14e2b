#pragma once
// The FLTK window of the Linux loader is a shared object of its own, carried
// inside the loader's file and loaded only when a display is wanted: the
// loader itself then needs no GUI library to start, and on a server without
// FLTK or X it runs on the terminal.
#include "loader/loader_platform.hpp"

namespace qarv::fltk {

// What RunWindowPart returns when there is no display to show a window on.
inline constexpr int kNoDisplay = -1;

// The window part's entry, looked up by this name.
inline constexpr const char* kWindowPartEntry = "qarv_run_window_loader";
using WindowPartEntry = int (*)(LoaderPlatform* platform);

// Loads the window part and runs the loader in its window. kNoDisplay when
// the part cannot be loaded (its libraries are missing) or no display
// answers; the caller then uses the terminal.
[[nodiscard]] int RunWindowPart(LoaderPlatform& platform);

}  // namespace qarv::fltk
