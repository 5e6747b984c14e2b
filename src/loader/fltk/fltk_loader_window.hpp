#pragma once
// The loader window in FLTK: caption "Setup", kept above other windows,
// centred, resizable, with the label, the hidden shutdown button and the
// progress bar of the 96-dpi design. It only draws: what it shows is decided
// by the loader, and what the user does with it goes to `onClosed`.
#include <functional>
#include <memory>
#include <string>

class Fl_Button;
class Fl_Progress;

namespace qarv::fltk {

class FltkLoaderWindow final {
public:
    // `onShown`: the window is first on the screen; `onClosed`: the user
    // closed it or pressed the shutdown button (the window is then hidden).
    FltkLoaderWindow(std::function<void()> onShown, std::function<void()> onClosed);
    ~FltkLoaderWindow();
    FltkLoaderWindow(const FltkLoaderWindow&) = delete;
    FltkLoaderWindow& operator=(const FltkLoaderWindow&) = delete;

    void Show();
    void Hide();
    void SetProgressPosition(int position);
    void SetProgressVisible(bool visible);
    void SetButtonVisible(bool visible);
    // The application's error box, modal, titled "Setup"; returns once dismissed.
    static void ShowError(const std::string& text);

private:
    class Window;
    void Closed();

    std::function<void()> onShown_;
    std::function<void()> onClosed_;
    bool shown_ = false;
    std::unique_ptr<Window> window_;
    Fl_Button* button_ = nullptr;
    Fl_Progress* progressBar_ = nullptr;
};

// Connects to the X display; false when there is none ($DISPLAY unset or the
// connection refused).
[[nodiscard]] bool OpenDisplay();

}  // namespace qarv::fltk
