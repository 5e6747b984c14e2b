// setup: the Linux loader. A window when there is a display, the terminal otherwise.
#include <string>
#include <vector>

#include "loader/console/console_loader_view.hpp"
#include "loader/loader_platform.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/process_wait.hpp"
#ifdef QARV_LOADER_FLTK
#include "loader/fltk/fltk_application.hpp"
#include "loader/fltk/run_fltk.hpp"
#endif

int main(int argc, char** argv) {
    // Ctrl+C or a closed terminal mid-member takes the member's temporary
    // file with it, and the private folder once there is one.
    qarv::platform::InstallInterruptCleanup();
    // Background work the installer leaves running is the loader's to wait for.
    qarv::platform::AdoptOrphans();
    qarv::SystemLoaderPlatform platform(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
#ifdef QARV_LOADER_FLTK
    if (qarv::fltk::OpenDisplay()) return qarv::fltk::RunWindowLoader(platform);
#endif
    return qarv::console::RunConsoleLoader(platform);
}
