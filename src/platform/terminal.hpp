#pragma once
// Whether a standard stream is an interactive terminal, for the tools'
// progress display: drawn on a terminal, left out of files and pipes; and
// the one way the tools write text to a standard stream.
#include <cstdio>
#include <string_view>

namespace qarv::platform {

[[nodiscard]] bool IsTerminal(std::FILE* stream) noexcept;
// The columns of the terminal behind `stream`; 80 when it has none or does not say.
[[nodiscard]] int TerminalWidth(std::FILE* stream) noexcept;

// Writes UTF-8 text to `stream`: to a Windows console as UTF-16, so that
// every name appears as the user reads it whatever the console's code page
// (a byte that is not UTF-8 shows as U+FFFD, it never fails the write);
// to a file, a pipe or a POSIX terminal as the UTF-8 bytes. Throws
// std::system_error when the bytes could not be written.
void WriteText(std::FILE* stream, std::string_view utf8);

}  // namespace qarv::platform
