// setup: the Linux loader, one static program that needs nothing of the
// system but the kernel. The terminal when it is started on one or there is
// no display; otherwise its window, a program of its own started only then
// (window_client.hpp).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "loader/console/console_loader_view.hpp"
#include "loader/loader_platform.hpp"
#include "platform/program_arguments.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/process_wait.hpp"
#include "platform/terminal.hpp"
#ifdef QARV_LOADER_FLTK
#include "loader/fltk/window_client.hpp"
#endif

namespace {

// A user at a terminal expects the installer there too; a window only makes
// sense where a display is named.
bool WantsWindow() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    return !(qarv::platform::IsTerminal(stdin) && qarv::platform::IsTerminal(stdout));
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl+C or a closed terminal mid-member takes the member's temporary
    // file with it, and the private folder once there is one.
    qarv::platform::InstallInterruptCleanup();
    // Background work the installer leaves running is the loader's to wait
    // for, and its status the loader's to hand on, however the loader was
    // started (SIGCHLD ignored by a daemon, say).
    qarv::platform::PrepareHosting();
    qarv::SystemLoaderPlatform platform(qarv::platform::ProgramArguments(argc, argv));
#ifdef QARV_LOADER_FLTK
    if (WantsWindow()) {
        const int exitCode = qarv::fltk::RunWindowLoader(platform);
        if (exitCode != qarv::fltk::kNoDisplay) return exitCode;
    }
#else
    (void)WantsWindow;
#endif
    return qarv::console::RunConsoleLoader(platform);
}
