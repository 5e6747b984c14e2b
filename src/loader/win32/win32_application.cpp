#include "loader/win32/win32_application.hpp"

#include "platform/win32/wide_text.hpp"
#include "util/Exception.hpp"

namespace qarv::win32 {

void Win32Application::Dispatch(MSG& message) {
    // The dialog manager gives the window its keyboard interface: Alt+S
    // presses the shutdown button, Tab and Enter work as in a dialog.
    if (mainWindow_ && IsDialogMessageW(mainWindow_, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void Win32Application::ProcessMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Taken here, the quit message still ends the main loop.
            FTerminated = true;
            return;
        }
        Dispatch(message);
    }
}

void Win32Application::Terminate() {
    FTerminated = true;
    PostQuitMessage(0);
}

void Win32Application::ShowException(const std::exception& error) {
    const HWND owner = mainWindow_ && IsWindowVisible(mainWindow_) ? mainWindow_ : nullptr;
    MessageBoxW(owner, platform::WideText(ExceptionDisplayText(error)).c_str(), platform::WideText(Title).c_str(),
                MB_ICONSTOP | MB_OK);
}

void Win32Application::Run() {
    MSG message;
    while (!FTerminated && GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

}  // namespace qarv::win32
