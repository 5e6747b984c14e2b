#include "platform/stdio_mode.hpp"

namespace qarv::platform {

void SetBinaryStdio() noexcept {}  // POSIX streams never translate

}  // namespace qarv::platform
