#pragma once
// The application object of the Linux window: FLTK's event loop, its message
// passes and fl_alert for errors.
#include <deque>
#include <functional>

#include "util/application.hpp"

namespace qarv::fltk {

class FltkApplication final : public TApplication {
public:
    // Handles every pending event once, without waiting.
    void ProcessMessages() override;
    // An alert titled with the application title: the message and a full stop.
    void ShowException(const std::exception& error) override;

    // Queues `handler` to run from the event loop once the current event
    // has been handled, as a posted message does on Windows.
    void Post(std::function<void()> handler);

    // Runs the event loop until termination is requested or no window is
    // left; posted handlers run between events.
    void Run();

private:
    std::deque<std::function<void()>> FPosted;
};

// Connects to the X display; false when there is none ($DISPLAY unset or the
// connection refused), in which case the loader uses the terminal instead.
[[nodiscard]] bool OpenDisplay();

}  // namespace qarv::fltk
