// setup: the Linux loader. A window when there is a display, the terminal otherwise.
#include "loader/console/console_loader_view.hpp"
#include "platform/interrupt_cleanup.hpp"
#ifdef QARV_LOADER_FLTK
#include "loader/fltk/fltk_application.hpp"
#include "loader/fltk/run_fltk.hpp"
#endif

int main() {
    // Ctrl+C or a closed terminal mid-member takes the member's temporary file with it.
    qarv::platform::InstallInterruptCleanup();
#ifdef QARV_LOADER_FLTK
    if (qarv::fltk::OpenDisplay()) return qarv::fltk::RunWindowLoader();
#endif
    return qarv::console::RunConsoleLoader();
}
