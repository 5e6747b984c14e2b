#include "loader/event_dispatch.hpp"

#include "util/Exception.hpp"

namespace qarv {

void DispatchEvent(TApplication& app, const std::function<void()>& handler) noexcept {
    try {
        try {
            handler();
        } catch (const EAbort&) {
        } catch (const std::exception& error) {
            app.ShowException(error);
        } catch (...) {
            app.ShowException(Exception("Unknown error"));
        }
    } catch (...) {
        // The display itself failed (out of memory): nothing is left to show it with.
    }
}

}  // namespace qarv
