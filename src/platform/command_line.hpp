#pragma once
// A program's arguments as UTF-8, the one form of text inside the programs.
#include <string>
#include <vector>

namespace qarv::platform {

// On Windows read from the UTF-16 command line: the C library's argv holds
// the ANSI code page, which turns every other character into '?'. Elsewhere
// argv as it is.
[[nodiscard]] std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace qarv::platform
