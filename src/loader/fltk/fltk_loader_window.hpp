#pragma once
// The loader window in FLTK: caption "Setup", kept above other windows,
// centred, resizable, with the label, the hidden shutdown button and the
// progress bar of the 96-dpi design. It hosts the form and routes the
// window's events to it.
#include <memory>

#include "loader/fltk/fltk_application.hpp"
#include "loader/loader_view.hpp"
#include "loader/mainform_LoadProgram.hpp"

class Fl_Button;
class Fl_Progress;

namespace qarv::fltk {

class FltkLoaderWindow final : public LoaderView {
public:
    FltkLoaderWindow(FltkApplication& application, LoaderPlatform& platform);
    ~FltkLoaderWindow() override;
    FltkLoaderWindow(const FltkLoaderWindow&) = delete;
    FltkLoaderWindow& operator=(const FltkLoaderWindow&) = delete;

    void Show();
    [[nodiscard]] const TForm1& Form() const noexcept { return form_; }

    void SetProgressPosition(int position) override;
    void SetProgressVisible(bool visible) override;
    void SetButtonVisible(bool visible) override;
    void RepaintNow() override;
    void Close() override;

private:
    class Window;
    void ScheduleActivation();

    FltkApplication& application_;
    TForm1 form_;
    std::unique_ptr<Window> window_;
    Fl_Button* button_ = nullptr;
    Fl_Progress* progressBar_ = nullptr;
};

}  // namespace qarv::fltk
