#pragma once
// The application object of the Win32 loader: its message loop, the message
// passes the archive component asks for, termination through the quit
// message and the stop-icon message box for errors.
#include <windows.h>

#include "util/application.hpp"

namespace qarv::win32 {

class Win32Application final : public TApplication {
public:
    // Dispatches every pending message, then returns.
    void ProcessMessages() override;
    // Posts the quit message; the loop ends when it takes it.
    void Terminate() override;
    // A modal box captioned with the title: the message, a full stop, a stop
    // icon and OK. Where no one can see a box (WindowStationVisible), the
    // text goes to the event log and standard error instead, and the
    // application ends.
    void ShowException(const std::exception& error) override;

    // The loop of the program: runs until termination is requested.
    void Run();

    // Keyboard handling (the button's access key) goes through this window.
    void SetMainWindow(HWND window) noexcept { mainWindow_ = window; }

private:
    void Dispatch(MSG& message);

    HWND mainWindow_ = nullptr;
};

}  // namespace qarv::win32
