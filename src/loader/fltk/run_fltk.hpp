#pragma once
// The loader with its FLTK window, once the display is open.
#include "loader/loader_platform.hpp"

namespace qarv::fltk {

[[nodiscard]] int RunWindowLoader(LoaderPlatform& platform);

}  // namespace qarv::fltk
