#include "loader/win32/loader_window.hpp"

#include <commctrl.h>

#include <string>

#include "loader/event_dispatch.hpp"
#include "loader/form_layout.hpp"
#include "loader/win32/common_controls.hpp"
#include "platform/win32/system_library.hpp"
#include "platform/win32/wide_text.hpp"

namespace qarv::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"QarvSetupLoader";
// A control identifier and a resource identifier are looked up in different places, so the button
// and the icon can both be 1.
constexpr int kButtonId = 1;
constexpr int kIconId = 1;
// Activation is handled from a posted message, once Windows has finished
// activating the window, instead of inside WM_ACTIVATE itself.
constexpr UINT kActivatedMessage = WM_APP + 1;
constexpr UINT kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED, Windows 8.1 and later

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr DWORD kWindowExStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT;

// Falls back to the design DPI when there is no screen context or it reports nothing usable, so
// the result is never zero.
UINT ScreenDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : form::kDesignDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : form::kDesignDpi;
}

// The DPI of the monitor the window is on; user32 has the call only from
// Windows 10 1607 on, so it is looked up.
UINT WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once, on the first call; a null result is kept as well and sends every later call
    // to ScreenDpi.
    static const auto getDpi =
        platform::SystemFunction<GetDpiForWindowFn>(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
    const UINT dpi = getDpi ? getDpi(window) : 0;
    return dpi ? dpi : ScreenDpi();
}

int Scaled(int value, UINT dpi) { return form::Scale(value, static_cast<int>(dpi)); }

void Place(HWND control, const form::Rect& rect, UINT dpi) {
    MoveWindow(control, Scaled(rect.Left, dpi), Scaled(rect.Top, dpi), Scaled(rect.Width, dpi),
               Scaled(rect.Height, dpi), TRUE);
}

bool RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // A class background given as a system colour must be the colour's index plus one, since index
    // 0 would otherwise read as no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kWindowClass;
    // An already registered class counts as success, so Create can run again in the same process.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// form_ is initialised before the window handles declared after it, so the form's constructor may
// keep the view it is given but must not call its methods.
LoaderWindow::LoaderWindow(Win32Application& application, LoaderPlatform& platform)
    : application_(application), form_(*this, platform, application) {}

// The window goes first, taking its controls with it, so that no control still uses the font when
// it is deleted. DestroyWindow sends WM_NCDESTROY before it returns, which clears window_.
LoaderWindow::~LoaderWindow() {
    if (window_) DestroyWindow(window_);
    if (font_) DeleteObject(font_);
}

bool LoaderWindow::Create() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance, &LoaderWindow::WindowProc)) return false;

    // Centred on the screen at the system's DPI; corrected below when the
    // window lands on a monitor of another DPI.
    UINT dpi = ScreenDpi();
    int width = Scaled(form::kWidth, dpi);
    int height = Scaled(form::kHeight, dpi);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    const std::wstring caption = platform::WideText(form::kCaption);
    window_ = CreateWindowExW(kWindowExStyle, kWindowClass, caption.c_str(), kWindowStyle, left, top, width,
                              height, nullptr, nullptr, instance, this);
    if (!window_) return false;

    if (const UINT actual = WindowDpi(window_); actual != dpi) {
        dpi = actual;
        width = Scaled(form::kWidth, dpi);
        height = Scaled(form::kHeight, dpi);
        RECT bounds{};
        GetWindowRect(window_, &bounds);
        // Resizes about the window's present centre: with edges at 400 and 800 and a new width of
        // 600, left becomes (400 + 800 - 600) / 2 = 300, and the centre stays at 600.
        SetWindowPos(window_, nullptr, (bounds.left + bounds.right - width) / 2,
                     (bounds.top + bounds.bottom - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The controls are created with no size, so Layout must follow before the window is shown.
    CreateControls();
    Layout(dpi);
    application_.SetMainWindow(window_);

    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    // Showing the window activates it; should the system withhold the
    // activation (another program in the foreground), the run starts anyway.
    PostMessageW(window_, kActivatedMessage, 0, 0);
    return true;
}

void LoaderWindow::CreateControls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring label = platform::WideText(form::kLabelCaption);
    const std::wstring button = platform::WideText(form::kButtonCaption);
    label_ = CreateWindowExW(0, L"STATIC", label.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 0, window_,
                             nullptr, instance, nullptr);
    // Created without WS_VISIBLE, so it stays hidden until SetButtonVisible. For a child window
    // the menu argument carries the identifier that WM_COMMAND reports.
    button_ = CreateWindowExW(0, L"BUTTON", button.c_str(), WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                              window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance,
                              nullptr);
    InitProgressBarClass();
    progressBar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_, nullptr,
                                   instance, nullptr);
    if (progressBar_) {
        SendMessageW(progressBar_, PBM_SETRANGE32, form::kProgressMin, form::kProgressMax);
        SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
    }
}

void LoaderWindow::Layout(UINT dpi) {
    LOGFONTW font{};
    // A negative height asks for the character height; a positive one would mean the cell height,
    // including internal leading.
    font.lfHeight = -Scaled(form::kFontHeight, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpynW(font.lfFaceName, platform::WideText(form::kFontName).c_str(), LF_FACESIZE);
    const HFONT previous = font_;
    font_ = CreateFontIndirectW(&font);

    for (const HWND control : {label_, button_, progressBar_}) {
        if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    if (label_) Place(label_, form::kLabel, dpi);
    if (button_) Place(button_, form::kButton, dpi);
    if (progressBar_) Place(progressBar_, form::kProgressBar, dpi);
    // Deleted only now, when the controls have been given the new font; until then they still draw
    // with the old one.
    if (previous) DeleteObject(previous);
}

void LoaderWindow::SetProgressPosition(int position) {
    if (progressBar_) SendMessageW(progressBar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void LoaderWindow::SetProgressVisible(bool visible) {
    if (progressBar_) ShowWindow(progressBar_, visible ? SW_SHOW : SW_HIDE);
}

void LoaderWindow::SetButtonVisible(bool visible) {
    if (!button_) return;
    ShowWindow(button_, visible ? SW_SHOW : SW_HIDE);
    if (visible) SetFocus(button_);
}

// RDW_UPDATENOW paints before the call returns, so the window and its controls are refreshed even
// while no message loop is running.
void LoaderWindow::RepaintNow() {
    if (window_)
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// SendMessageW returns after the WM_CLOSE case has run, so termination is already requested when
// this returns.
void LoaderWindow::Close() {
    if (window_) SendMessageW(window_, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK LoaderWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<LoaderWindow*>(create->lpCreateParams);
        // Set here because messages arrive while CreateWindowExW is still running, before Create
        // receives the handle.
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<LoaderWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // A window with a sizing frame gets WM_GETMINMAXINFO before WM_NCCREATE, when no object is
    // attached yet.
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT LoaderWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = window_;
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) PostMessageW(window_, kActivatedMessage, 0, 0);
        break;
    case kActivatedMessage:
        DispatchEvent(application_, [this] { form_.FormActivate(); });
        return 0;
    case WM_COMMAND:
        // The dialog manager sends the button's command for Enter even while
        // the button is hidden; during a run that would cancel it.
        if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED && IsWindowVisible(button_)) {
            DispatchEvent(application_, [this] { form_.Button1Click(); });
            return 0;
        }
        break;
    case WM_CLOSE:
        // Closing the main window ends the application; before the installer
        // has started it cancels the run, which then stops at its next block.
        // The window goes at once; the program ends when the run has stopped.
        form_.FormClose();
        ShowWindow(window_, SW_HIDE);
        application_.Terminate();
        return 0;
    case kDpiChangedMessage: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout(HIWORD(wParam));
        return 0;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace qarv::win32
