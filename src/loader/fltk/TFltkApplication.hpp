#pragma once
// The application object of the Linux window: FLTK's event loop, its message
// passes and fl_alert for errors.
#include "platform/application.hpp"

namespace qarv::fltk {

class TFltkApplication final : public TApplication {
public:
    // Handles every pending event once, without waiting.
    void ProcessMessages() override;
    // An alert titled with the application title: the message and a full stop.
    void ShowException(const std::exception& error) override;

    // Runs the event loop until termination is requested or no window is left.
    void Run();
};

// Connects to the X display; false when there is none ($DISPLAY unset or the
// connection refused), in which case the loader uses the terminal instead.
[[nodiscard]] bool OpenDisplay();

}  // namespace qarv::fltk
