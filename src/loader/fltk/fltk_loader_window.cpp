#include "loader/fltk/fltk_loader_window.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Progress.H>
#include <FL/x.H>

#include <string>

#include "loader/event_dispatch.hpp"
#include "loader/form_layout.hpp"

namespace qarv::fltk {
namespace {

constexpr Fl_Font kFont = FL_FREE_FONT;

// Strings FLTK keeps pointers to.
const std::string kCaption(form::kCaption);
const std::string kLabelCaption(form::kLabelCaption);
const std::string kButtonCaption(form::kButtonCaption);
const std::string kFontName(form::kFontName);

// FLTK 1.3 has no call for it: the window asks the window manager to keep it
// above others (EWMH _NET_WM_STATE_ABOVE), both as a request for the mapped
// window and as its initial state.
void KeepAbove(Fl_Window& window) {
    const Window xid = fl_xid(&window);
    if (xid == 0) return;
    const Atom state = XInternAtom(fl_display, "_NET_WM_STATE", False);
    Atom above = XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(fl_display, xid, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&above),
                    1);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xid;
    request.xclient.message_type = state;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    request.xclient.data.l[1] = static_cast<long>(above);
    request.xclient.data.l[3] = 1;  // from a normal application
    XSendEvent(fl_display, DefaultRootWindow(fl_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XFlush(fl_display);
}

}  // namespace

class FltkLoaderWindow::Window final : public Fl_Double_Window {
public:
    Window(FltkLoaderWindow& owner, int width, int height)
        : Fl_Double_Window(width, height, kCaption.c_str()), FOwner(owner) {}

    int handle(int event) override {
        // Being shown or taking the focus is the window's activation.
        if (event == FL_SHOW || event == FL_FOCUS) FOwner.ScheduleActivation();
        return Fl_Double_Window::handle(event);
    }

private:
    FltkLoaderWindow& FOwner;
};

FltkLoaderWindow::FltkLoaderWindow(FltkApplication& application, LoaderPlatform& platform)
    : FApplication(application), FForm(*this, platform, application) {
    Fl::set_font(kFont, kFontName.c_str());
    FWindow = std::make_unique<Window>(*this, form::kClientWidth, form::kClientHeight);
    FWindow->xclass("setup");

    auto* label = new Fl_Box(form::kLabel.Left, form::kLabel.Top, form::kLabel.Width, form::kLabel.Height,
                             kLabelCaption.c_str());
    label->box(FL_NO_BOX);
    label->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    label->labelfont(kFont);
    label->labelsize(form::kFontHeight);

    FButton = new Fl_Button(form::kButton.Left, form::kButton.Top, form::kButton.Width, form::kButton.Height,
                            kButtonCaption.c_str());
    FButton->labelfont(kFont);
    FButton->labelsize(form::kFontHeight);
    FButton->callback(
        [](Fl_Widget*, void* self) {
            auto& view = *static_cast<FltkLoaderWindow*>(self);
            DispatchEvent(view.FApplication, [&view] { view.FForm.Button1Click(); });
        },
        this);
    FButton->hide();

    FProgressBar = new Fl_Progress(form::kProgressBar.Left, form::kProgressBar.Top, form::kProgressBar.Width,
                                   form::kProgressBar.Height);
    FProgressBar->minimum(form::kProgressMin);
    FProgressBar->maximum(form::kProgressMax);
    FProgressBar->value(0);
    FProgressBar->selection_color(fl_rgb_color(6, 176, 37));

    // The frame is sizeable but the controls keep their places: the window
    // grows through an empty box in its bottom-right corner.
    auto* corner = new Fl_Box(form::kClientWidth - 1, form::kClientHeight - 1, 1, 1);
    FWindow->resizable(corner);
    FWindow->size_range(form::kClientWidth / 2, form::kClientHeight / 2);
    FWindow->end();

    // Closing the window ends the application; Escape, which FLTK treats
    // as a close request, does not.
    FWindow->callback(
        [](Fl_Widget*, void* self) {
            if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
            static_cast<FltkLoaderWindow*>(self)->Close();
        },
        this);
}

FltkLoaderWindow::~FltkLoaderWindow() = default;

void FltkLoaderWindow::Show() {
    FWindow->position((Fl::w() - FWindow->w()) / 2, (Fl::h() - FWindow->h()) / 2);
    FWindow->show();
    KeepAbove(*FWindow);
}

void FltkLoaderWindow::ScheduleActivation() {
    // Run from the event loop rather than inside the event handler.
    FApplication.Post([this] { DispatchEvent(FApplication, [this] { FForm.FormActivate(); }); });
}

void FltkLoaderWindow::SetProgressPosition(int position) {
    FProgressBar->value(static_cast<float>(position));
}

void FltkLoaderWindow::SetProgressVisible(bool visible) {
    if (visible)
        FProgressBar->show();
    else
        FProgressBar->hide();
}

void FltkLoaderWindow::SetButtonVisible(bool visible) {
    if (visible) {
        FButton->show();
        FButton->take_focus();
    } else {
        FButton->hide();
    }
}

void FltkLoaderWindow::RepaintNow() {
    if (!FWindow->shown()) return;
    FWindow->wait_for_expose();
    FWindow->redraw();
    Fl::flush();
}

void FltkLoaderWindow::Close() {
    // During a run the window only disappears: the run completes and starts
    // the installer, then the loop sees the termination request.
    FWindow->hide();
    FApplication.Terminate();
}

}  // namespace qarv::fltk
