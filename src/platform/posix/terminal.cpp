#include "platform/terminal.hpp"

#include <unistd.h>

namespace qarv::platform {

bool StandardOutputIsTerminal() noexcept { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace qarv::platform
