#include "loader/fltk/fltk_application.hpp"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <cstdlib>

#include "util/Exception.hpp"

namespace qarv::fltk {

void FltkApplication::ProcessMessages() { Fl::check(); }

void FltkApplication::ShowException(const std::exception& error) {
    fl_message_title(Title.c_str());
    fl_alert("%s", ExceptionDisplayText(error).c_str());
}

void FltkApplication::Post(std::function<void()> handler) { FPosted.push_back(std::move(handler)); }

void FltkApplication::Run() {
    // Fl::wait returns once it has handled what arrived, so a handler posted
    // by an event, or a termination requested by one, is seen right after.
    while (!Terminated() && Fl::first_window() != nullptr) {
        if (FPosted.empty()) {
            Fl::wait();
            continue;
        }
        const std::function<void()> handler = std::move(FPosted.front());
        FPosted.pop_front();
        handler();
    }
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
