#include "platform/terminal.hpp"

#include <io.h>

#include <cstdio>

namespace qarv::platform {

bool StandardOutputIsTerminal() noexcept { return _isatty(_fileno(stdout)) != 0; }

}  // namespace qarv::platform
