#include "loader/fltk/run_fltk.hpp"

#include "loader/fltk/fltk_application.hpp"
#include "loader/fltk/fltk_loader_window.hpp"
#include "loader/loader_platform.hpp"
#include "loader/mainform_LoadProgram.hpp"
#include "loader/startup.hpp"

namespace qarv::fltk {

int RunWindowLoader() {
    FltkApplication application;
    StartApplication(application);
    int exitCode = kExitFailed;
    {
        SystemLoaderPlatform platform;
        FltkLoaderWindow window(application, platform);
        window.Show();
        application.Run();
        exitCode = window.Form().ExitCode();
    }
    SetApplication(nullptr);
    return exitCode;
}

}  // namespace qarv::fltk
