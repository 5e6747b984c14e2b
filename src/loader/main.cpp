// setup: the Linux loader. A window when there is a display, the terminal otherwise.
#include "loader/console/TConsoleLoaderView.hpp"
#ifdef QARV_LOADER_FLTK
#include "loader/fltk/TFltkApplication.hpp"
#include "loader/fltk/run_fltk.hpp"
#endif

int main() {
#ifdef QARV_LOADER_FLTK
    if (qarv::fltk::OpenDisplay()) return qarv::fltk::RunWindowLoader();
#endif
    return qarv::console::RunConsoleLoader();
}
