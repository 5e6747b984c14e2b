#include "loader/win32/win32_application.hpp"

#include "platform/win32/unseen_failure.hpp"
#include "platform/win32/wide_text.hpp"
#include "setup_version.h"
#include "util/Exception.hpp"
#include "version/cmp_TVersion.hpp"

namespace qarv::win32 {
namespace {

// What an administrator finds the failure under: the name of the product
// that a single-file setup carries in its version information; a loader
// with its own version information knows no product and uses the title.
// The program's own file was read at start in the table the loader's own
// information has (US English, 1252); a product's is more often the
// Unicode one.
std::string EventSource(const std::string& title) {
    TVersionResource& own = SharedVersionResource();
    if (own.VersionInfo().ProductName.empty()) own.SetCharacterSet(TCharacterSet::csUnicode);
    const std::string& name = own.VersionInfo().ProductName;
    return name.empty() || name == QARV_LOADER_PRODUCT_NAME ? title : name;
}

}  // namespace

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
    if (!platform::win32::WindowStationVisible()) {
        // Nobody could dismiss a box: the program ends with its status at
        // once, instead of at an agent's time-out, and the failure is logged.
        Terminate();
        platform::win32::ReportUnseenFailure(EventSource(Title), ExceptionDisplayText(error));
        return;
    }
    const HWND owner = mainWindow_ && IsWindowVisible(mainWindow_) ? mainWindow_ : nullptr;
    MessageBoxW(owner, platform::WideText(ExceptionDisplayText(error)).c_str(), platform::WideText(Title).c_str(),
                MB_ICONSTOP | MB_OK);
}

void Win32Application::Run() {
    MSG message;
    while (!FTerminated && GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

}  // namespace qarv::win32
