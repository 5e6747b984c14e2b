#pragma once
// Windows command lines are one text that each program splits itself. The
// C run-times since 2008 and CommandLineToArgvW agree on every rule but one:
// a doubled quote inside quotes, which the run-times read as one literal
// quote and CommandLineToArgvW as a quote that also ends the quoted part.
// qarv.exe reads its arguments as a C program's argv shows them; the loader
// hands the installer its arguments as they were typed, so that the
// installer reads them by its own rules, whichever they are.
#include <string>
#include <string_view>
#include <vector>

namespace qarv {

// What follows the program's name on a whole command line, the blanks after
// the name left out. The name ends at the first blank outside double quotes,
// with no backslash rules, as every Windows program reads it.
[[nodiscard]] std::string_view CommandLineTail(std::string_view commandLine);

// The arguments of a whole command line, the program's name left out, by
// the rules of the C run-times.
[[nodiscard]] std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// One argument written so that SplitCommandLine (and every Windows program)
// reads it back unchanged: as it is when it holds no blank, tab or quote
// and is not empty, otherwise in double quotes with the backslashes before
// a quote doubled.
[[nodiscard]] std::string QuoteArgument(std::string_view argument);

// The arguments as one text, each quoted by QuoteArgument, blank between.
[[nodiscard]] std::string JoinArguments(const std::vector<std::string>& arguments);

}  // namespace qarv
