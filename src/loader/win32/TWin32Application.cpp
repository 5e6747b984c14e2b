#include "loader/win32/TWin32Application.hpp"

#include "util/Exception.hpp"

namespace qarv::win32 {

void TWin32Application::Dispatch(MSG& message) {
    // The dialog manager gives the window its keyboard interface: Alt+S
    // presses the shutdown button, Tab and Enter work as in a dialog.
    if (FMainWindow && IsDialogMessageA(FMainWindow, &message)) return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

void TWin32Application::ProcessMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Taken here, the quit message still ends the main loop.
            FTerminated = true;
            return;
        }
        Dispatch(message);
    }
}

void TWin32Application::Terminate() {
    FTerminated = true;
    PostQuitMessage(0);
}

void TWin32Application::ShowException(const std::exception& error) {
    const HWND owner = FMainWindow && IsWindowVisible(FMainWindow) ? FMainWindow : nullptr;
    MessageBoxA(owner, ExceptionDisplayText(error).c_str(), Title.c_str(), MB_ICONSTOP | MB_OK);
}

void TWin32Application::Run() {
    MSG message;
    while (!FTerminated && GetMessageA(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

}  // namespace qarv::win32
