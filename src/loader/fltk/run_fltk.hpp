#pragma once
// The loader with its FLTK window, once the display is open.
namespace qarv::fltk {

[[nodiscard]] int RunWindowLoader();

}  // namespace qarv::fltk
