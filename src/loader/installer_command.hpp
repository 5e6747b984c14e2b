#pragma once
// How the installer is started: its path and the medium's directory.
#include <cstddef>
#include <string>

#include "platform/process_start.hpp"

namespace qarv {

// Windows' WinExec takes at most this many characters of command line here;
// anything longer is cut.
inline constexpr std::size_t kMaxCommandLine = 255;

// The installer path in double quotes, a space and the source directory
// without its trailing delimiter (a drive root "D:\" becomes "D:"), cut to
// kMaxCommandLine characters; the same two values as argv for POSIX, uncut.
// The POSIX root "/" stays "/": an empty argument would name no directory.
[[nodiscard]] platform::TProgramStart MakeInstallerStart(const std::string& installerPath,
                                                         const std::string& sourceDir);

}  // namespace qarv
