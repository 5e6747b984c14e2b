// setup.exe: the Windows loader.
#include <windows.h>

#include "loader/loader_platform.hpp"
#include "loader/startup.hpp"
#include "loader/win32/loader_window.hpp"
#include "loader/win32/win32_application.hpp"
#include "platform/win32/system_library.hpp"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
    // Before anything may load a DLL by name.
    qarv::platform::RestrictDllSearchToSystem32();

    qarv::win32::Win32Application application;
    qarv::StartApplication(application);
    int exitCode = qarv::kExitFailed;
    {
        qarv::SystemLoaderPlatform platform;
        qarv::win32::LoaderWindow window(application, platform);
        if (window.Create()) application.Run();
        exitCode = window.Form().ExitCode();
    }
    qarv::SetApplication(nullptr);
    return exitCode;
}
