#include "loader/fltk/fltk_loader_window.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Progress.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <cstdlib>
#include <string>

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
        // Being shown is the window's activation; later ones change nothing.
        const int handled = Fl_Double_Window::handle(event);
        if (event == FL_SHOW && !FOwner.shown_) {
            FOwner.shown_ = true;
            FOwner.onShown_();
        }
        return handled;
    }

private:
    FltkLoaderWindow& FOwner;
};

FltkLoaderWindow::FltkLoaderWindow(std::function<void()> onShown, std::function<void()> onClosed)
    : onShown_(std::move(onShown)), onClosed_(std::move(onClosed)) {
    Fl::set_font(kFont, kFontName.c_str());
    window_ = std::make_unique<Window>(*this, form::kClientWidth, form::kClientHeight);
    window_->xclass("setup");

    auto* label = new Fl_Box(form::kLabel.Left, form::kLabel.Top, form::kLabel.Width, form::kLabel.Height,
                             kLabelCaption.c_str());
    label->box(FL_NO_BOX);
    label->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    label->labelfont(kFont);
    label->labelsize(form::kFontHeight);

    button_ = new Fl_Button(form::kButton.Left, form::kButton.Top, form::kButton.Width, form::kButton.Height,
                            kButtonCaption.c_str());
    button_->labelfont(kFont);
    button_->labelsize(form::kFontHeight);
    button_->callback([](Fl_Widget*, void* self) { static_cast<FltkLoaderWindow*>(self)->Closed(); }, this);
    button_->hide();

    progressBar_ = new Fl_Progress(form::kProgressBar.Left, form::kProgressBar.Top, form::kProgressBar.Width,
                                   form::kProgressBar.Height);
    progressBar_->minimum(form::kProgressMin);
    progressBar_->maximum(form::kProgressMax);
    progressBar_->value(0);
    progressBar_->selection_color(fl_rgb_color(6, 176, 37));

    // The frame is sizeable but the controls keep their places: the window
    // grows through an empty box in its bottom-right corner.
    auto* corner = new Fl_Box(form::kClientWidth - 1, form::kClientHeight - 1, 1, 1);
    window_->resizable(corner);
    window_->size_range(form::kClientWidth / 2, form::kClientHeight / 2);
    window_->end();

    // Closing the window ends the application; Escape, which FLTK treats
    // as a close request, does not.
    window_->callback(
        [](Fl_Widget*, void* self) {
            if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
            static_cast<FltkLoaderWindow*>(self)->Closed();
        },
        this);
}

FltkLoaderWindow::~FltkLoaderWindow() = default;

void FltkLoaderWindow::Show() {
    window_->position((Fl::w() - window_->w()) / 2, (Fl::h() - window_->h()) / 2);
    window_->show();
    KeepAbove(*window_);
}

void FltkLoaderWindow::SetProgressPosition(int position) {
    progressBar_->value(static_cast<float>(position));
}

void FltkLoaderWindow::SetProgressVisible(bool visible) {
    if (visible)
        progressBar_->show();
    else
        progressBar_->hide();
}

void FltkLoaderWindow::SetButtonVisible(bool visible) {
    if (visible) {
        button_->show();
        button_->take_focus();
    } else {
        button_->hide();
    }
}

void FltkLoaderWindow::Hide() { window_->hide(); }

void FltkLoaderWindow::Closed() {
    // The window disappears at once; the loader cancels a run that is under
    // way (it stops at its next block) and ends once it has stopped.
    window_->hide();
    onClosed_();
}

void FltkLoaderWindow::ShowError(const std::string& text) {
    fl_message_title(kCaption.c_str());
    fl_alert("%s", text.c_str());
}

bool OpenDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return false;
    // FLTK ends the process when it cannot connect, so the connection is made
    // here first and handed over.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    fl_open_display(display);
    return true;
}

}  // namespace qarv::fltk
