#pragma once
// The OS's own words for why a call failed, for the reason part of an error.
#include <string>

namespace qarv::platform {

// The text of the calling thread's last OS error (errno on POSIX,
// GetLastError on Windows), without a trailing full stop or line break.
[[nodiscard]] std::string LastSystemErrorText();

}  // namespace qarv::platform
