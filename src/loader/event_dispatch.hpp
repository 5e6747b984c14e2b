#pragma once
// What the window system does with an exception that leaves an event
// handler: it goes to the application's default display. Views run every
// handler through this, since no exception may unwind into toolkit or
// operating-system code.
#include <functional>

#include "util/application.hpp"

namespace qarv {

// Runs `handler`; an EAbort ends it silently, every other exception is shown
// by `app.ShowException`.
void DispatchEvent(TApplication& app, const std::function<void()>& handler) noexcept;

}  // namespace qarv
