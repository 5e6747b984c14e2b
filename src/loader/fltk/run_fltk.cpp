#include "loader/fltk/run_fltk.hpp"

#include "loader/fltk/fltk_application.hpp"
#include "loader/fltk/fltk_loader_window.hpp"
#include "loader/fltk/window_part.hpp"
#include "loader/installer_host.hpp"
#include "loader/loader_platform.hpp"
#include "loader/mainform_LoadProgram.hpp"
#include "loader/startup.hpp"

namespace qarv::fltk {

int RunWindowLoader(LoaderPlatform& platform) {
    FltkApplication application;
    StartApplication(application);
    HostedRun run;
    {
        FltkLoaderWindow window(application, platform);
        window.Show();
        application.Run();
        run = window.Form().Hosting();
    }
    // The window goes from the screen before the installer is waited for.
    application.ProcessMessages();
    const int exitCode = HostInstaller(run, platform);
    SetApplication(nullptr);
    return exitCode;
}

}  // namespace qarv::fltk

// The window part's entry (window_part.hpp), called by the loader program
// once it has loaded the part.
extern "C" __attribute__((visibility("default"))) int qarv_run_window_loader(qarv::LoaderPlatform* platform) {
    if (!qarv::fltk::OpenDisplay()) return qarv::fltk::kNoDisplay;
    return qarv::fltk::RunWindowLoader(*platform);
}
