#include "platform/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace qarv::platform {

namespace {
constexpr int kDefaultWidth = 80;
}

bool IsTerminal(std::FILE* stream) noexcept { return ::isatty(::fileno(stream)) == 1; }

int TerminalWidth(std::FILE* stream) noexcept {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultWidth;
}

}  // namespace qarv::platform
