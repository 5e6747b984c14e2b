#include "loader/fltk/run_fltk.hpp"

#include "loader/fltk/TFltkApplication.hpp"
#include "loader/fltk/TFltkLoaderWindow.hpp"
#include "loader/loader_platform.hpp"
#include "loader/startup.hpp"

namespace qarv::fltk {

int RunWindowLoader() {
    TFltkApplication application;
    StartApplication(application);
    {
        TSystemLoaderPlatform platform;
        TFltkLoaderWindow window(application, platform);
        window.Show();
        application.Run();
    }
    SetApplication(nullptr);
    return kExitCode;
}

}  // namespace qarv::fltk
