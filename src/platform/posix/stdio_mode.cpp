#include "platform/stdio_mode.hpp"

#include <cstdio>

#include "platform/TFileStream.hpp"

namespace qarv::platform {

// POSIX streams never translate.
void SetBinaryStdio() noexcept {
    (void)std::setvbuf(stdin, nullptr, _IOFBF, kStreamBufferSize);
    (void)std::setvbuf(stdout, nullptr, _IOFBF, kStreamBufferSize);
}

}  // namespace qarv::platform
