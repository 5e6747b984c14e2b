// setup-window: the Linux loader's window, a program of its own that the
// loader carries inside its file and starts when a display is wanted. It
// links FLTK and X from the desktop it runs on, which the loader itself
// never needs. It draws what the loader sends over the channel and reports
// what the user does (window_protocol.hpp); it ends when the loader closes
// the channel or asks it to.
#include <FL/Fl.H>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "loader/fltk/fltk_loader_window.hpp"
#include "loader/fltk/window_protocol.hpp"

namespace {

namespace protocol = qarv::window_protocol;
constexpr int kChannel = protocol::kChannelDescriptor;

struct ChannelState {
    std::string Pending;  // received bytes not yet taken as whole messages
    bool Ended = false;
};

void Report(std::uint8_t message) {
    while (::send(kChannel, &message, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

// Called by FLTK when the channel is readable; only gathers bytes, since a
// message (the error box) may run FLTK's loop again in turn.
void Receive(int channel, void* data) {
    auto& state = *static_cast<ChannelState*>(data);
    char buffer[4096];
    const ssize_t got = ::recv(channel, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
        state.Pending.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        state.Ended = true;
        Fl::remove_fd(channel);
    }
}

// Takes the next whole message from `pending` and acts on it; false when
// none is whole yet. Sets `ended` for the loader's close.
bool HandleNext(std::string& pending, qarv::fltk::FltkLoaderWindow& window, bool& ended) {
    if (pending.empty()) return false;
    const auto tag = static_cast<std::uint8_t>(pending[0]);
    std::size_t length = 1;
    if (tag == protocol::kProgress || tag == protocol::kProgressVisible || tag == protocol::kButtonVisible) {
        if (pending.size() < 2) return false;
        const auto value = static_cast<std::uint8_t>(pending[1]);
        length = 2;
        if (tag == protocol::kProgress) window.SetProgressPosition(value > 100 ? 100 : value);
        if (tag == protocol::kProgressVisible) window.SetProgressVisible(value != 0);
        if (tag == protocol::kButtonVisible) window.SetButtonVisible(value != 0);
    } else if (tag == protocol::kError) {
        if (pending.size() < 5) return false;
        std::uint32_t size = 0;
        for (int i = 4; i >= 1; --i) size = size << 8 | static_cast<std::uint8_t>(pending[static_cast<std::size_t>(i)]);
        if (size > protocol::kMaxErrorText) {
            ended = true;  // not the loader talking
            return false;
        }
        if (pending.size() < 5 + size) return false;
        const std::string text = pending.substr(5, size);
        pending.erase(0, 5 + size);
        qarv::fltk::FltkLoaderWindow::ShowError(text);
        Report(protocol::kErrorDismissed);
        return true;
    } else {
        // kClose, or anything this program does not know: the end.
        ended = true;
        return false;
    }
    pending.erase(0, length);
    return true;
}

}  // namespace

int main() {
    if (!qarv::fltk::OpenDisplay()) return 1;
    ChannelState state;
    Fl::add_fd(kChannel, FL_READ, Receive, &state);
    qarv::fltk::FltkLoaderWindow window([] { Report(protocol::kShown); }, [] { Report(protocol::kClosed); });
    window.Show();
    bool ended = false;
    while (!ended) {
        while (!ended && HandleNext(state.Pending, window, ended)) {
        }
        if (ended || state.Ended) break;
        // Waits for events even with the window hidden (closed during the
        // run): the loader still finishes its run and then closes the channel.
        Fl::wait(1e9);
    }
    window.Hide();
    Fl::check();
    return 0;
}
