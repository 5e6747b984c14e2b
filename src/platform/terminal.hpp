#pragma once
// Whether a standard stream is an interactive terminal, for the tools'
// progress display: drawn on a terminal, left out of files and pipes.
#include <cstdio>

namespace qarv::platform {

[[nodiscard]] bool IsTerminal(std::FILE* stream) noexcept;
// The columns of the terminal behind `stream`; 80 when it has none or does not say.
[[nodiscard]] int TerminalWidth(std::FILE* stream) noexcept;

}  // namespace qarv::platform
