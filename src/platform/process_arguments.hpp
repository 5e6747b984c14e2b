#pragma once
// The arguments the program was started with, where main() does not hand
// them over (a Windows GUI program's WinMain gets one command line).
#include <string>
#include <vector>

namespace qarv::platform {

// Windows: the process's command line split by the rules every Windows
// program uses, its own name left out, each argument as UTF-8.
[[nodiscard]] std::vector<std::string> ProgramArguments();

}  // namespace qarv::platform
