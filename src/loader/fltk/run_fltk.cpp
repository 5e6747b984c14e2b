#include "loader/fltk/run_fltk.hpp"

#include "loader/fltk/TFltkApplication.hpp"
#include "loader/fltk/TFltkLoaderWindow.hpp"
#include "loader/loader_platform.hpp"
#include "loader/mainform_LoadProgram.hpp"
#include "loader/startup.hpp"

namespace qarv::fltk {

int RunWindowLoader() {
    TFltkApplication application;
    StartApplication(application);
    int exitCode = kExitFailed;
    {
        TSystemLoaderPlatform platform;
        TFltkLoaderWindow window(application, platform);
        window.Show();
        application.Run();
        exitCode = window.Form().ExitCode();
    }
    SetApplication(nullptr);
    return exitCode;
}

}  // namespace qarv::fltk
