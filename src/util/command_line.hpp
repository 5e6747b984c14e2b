#pragma once
// Windows command lines are one text that each program splits itself; the
// rules every C run-time and CommandLineToArgvW follow decide what a
// program's argv shows. The loader reads its own arguments by them and
// quotes what it hands on by them, so that an argument reaches the installer
// as the user gave it.
#include <string>
#include <string_view>
#include <vector>

namespace qarv {

// The arguments of a whole command line, the program's name left out. The
// name itself ends at the first blank outside double quotes, with no
// backslash rules, as CommandLineToArgvW reads it.
[[nodiscard]] std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// One argument written so that SplitCommandLine (and every Windows program)
// reads it back unchanged: as it is when it holds no blank, tab or quote
// and is not empty, otherwise in double quotes with the backslashes before
// a quote doubled.
[[nodiscard]] std::string QuoteArgument(std::string_view argument);

}  // namespace qarv
