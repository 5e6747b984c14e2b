/*
 * Makes stdin and stdout fully buffered and binary, so line ends and Ctrl+Z pass unchanged; call
 * before any stream I/O.
 */
#include "platform/stdio_mode.hpp"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "platform/TFileStream.hpp"

namespace qarv::platform {

void SetBinaryStdio() noexcept {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    (void)setvbuf(stdin, nullptr, _IOFBF, kStreamBufferSize);
    (void)setvbuf(stdout, nullptr, _IOFBF, kStreamBufferSize);
}

}  // namespace qarv::platform
