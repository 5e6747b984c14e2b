#pragma once
// A program's arguments as UTF-8, the one form of text inside the programs.
#include <string>
#include <vector>

namespace qarv::platform {

// The arguments after the program's name. Windows reads them from the UTF-16
// command line, split by the rules every Windows program uses: the C
// library's argv holds the ANSI code page, which turns every other character
// into '?', and a GUI program's WinMain gets no argv at all. Elsewhere argv
// as it is.
[[nodiscard]] std::vector<std::string> ProgramArguments(int argc, char** argv);

// The same arguments as one text, as the program was given them: on Windows
// the command line after the program's name exactly as it came, elsewhere
// `arguments` each quoted by the Windows rules.
[[nodiscard]] std::string ProgramArgumentsAsTyped(const std::vector<std::string>& arguments);

}  // namespace qarv::platform
