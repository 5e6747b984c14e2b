// setup.exe: the Windows loader.
#include <windows.h>

#include "loader/installer_host.hpp"
#include "loader/loader_platform.hpp"
#include "loader/startup.hpp"
#include "loader/win32/loader_window.hpp"
#include "loader/win32/win32_application.hpp"
#include "platform/program_arguments.hpp"
#include "platform/win32/system_library.hpp"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
    // Before anything may load a DLL by name.
    qarv::platform::RestrictDllSearchToSystem32();

    qarv::win32::Win32Application application;
    qarv::StartApplication(application);
    qarv::SystemLoaderPlatform platform(qarv::platform::ProgramArguments(0, nullptr));
    qarv::HostedRun run;
    {
        qarv::win32::LoaderWindow window(application, platform);
        if (window.Create()) application.Run();
        run = window.Form().Hosting();
    }
    // The window is gone before the installer is waited for (a medium made
    // with --wait); a classic medium ends here as it always has.
    const int exitCode = qarv::HostInstaller(run, platform);
    qarv::SetApplication(nullptr);
    return exitCode;
}
