#pragma once
// The loader's side of its window: the window is a program of its own
// (window_program.cpp), carried inside the loader's file and started only
// when a display is wanted, so that the loader itself needs no library at
// all, and on a machine without FLTK or X it runs on the terminal.
#include "loader/loader_platform.hpp"

namespace qarv::fltk {

// What RunWindowLoader returns when no window could be shown.
inline constexpr int kNoDisplay = -1;

// Starts the window program and runs the loader in its window, hosting the
// installer afterwards. kNoDisplay when the window program cannot start
// (its libraries are missing or too old) or no display answers; the caller
// then uses the terminal. Nothing of the run has happened then.
[[nodiscard]] int RunWindowLoader(LoaderPlatform& platform);

}  // namespace qarv::fltk
