/*
 * Asks the system about the stream's descriptor and passes text on as unchanged bytes.
 */
#include "platform/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qarv::platform {

namespace {
constexpr int kDefaultWidth = 80;
}

bool IsTerminal(std::FILE* stream) noexcept { return ::isatty(::fileno(stream)) == 1; }

int TerminalWidth(std::FILE* stream) noexcept {
    winsize size{};
    // A terminal may answer with 0 columns; that counts as not saying, so the default is returned.
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultWidth;
}

void WriteText(std::FILE* stream, std::string_view utf8) {
    if (std::fwrite(utf8.data(), 1, utf8.size(), stream) != utf8.size())
        throw std::system_error(errno, std::generic_category(), "cannot write to file");
}

}  // namespace qarv::platform
