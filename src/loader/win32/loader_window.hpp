#pragma once
// The loader window in plain Win32: caption "Setup", topmost, centred, a
// sizing frame with only the system menu and close box, the label, the
// hidden shutdown button and a progress bar, laid out from the 96-dpi design
// and scaled to the monitor's DPI. It hosts the form and routes the window's
// events to it.
#include <windows.h>

#include "loader/loader_view.hpp"
#include "loader/mainform_LoadProgram.hpp"
#include "loader/win32/win32_application.hpp"

namespace qarv::win32 {

class LoaderWindow final : public LoaderView {
public:
    LoaderWindow(Win32Application& application, LoaderPlatform& platform);
    ~LoaderWindow() override;
    LoaderWindow(const LoaderWindow&) = delete;
    LoaderWindow& operator=(const LoaderWindow&) = delete;

    // Creates and shows the window; false when Windows refuses.
    [[nodiscard]] bool Create();

    [[nodiscard]] const TForm1& Form() const noexcept { return form_; }

    void SetProgressPosition(int position) override;
    void SetProgressVisible(bool visible) override;
    void SetButtonVisible(bool visible) override;
    void RepaintNow() override;
    void Close() override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void Layout(UINT dpi);

    Win32Application& application_;
    TForm1 form_;
    HWND window_ = nullptr;
    HWND label_ = nullptr;
    HWND button_ = nullptr;
    HWND progressBar_ = nullptr;
    HFONT font_ = nullptr;
};

}  // namespace qarv::win32
