#include "platform/stdio_mode.hpp"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace qarv::platform {

void SetBinaryStdio() noexcept {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace qarv::platform
