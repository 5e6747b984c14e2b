#include "platform/program_arguments.hpp"

#include <windows.h>

#include "platform/win32/wide_text.hpp"
#include "util/command_line.hpp"

namespace qarv::platform {

std::vector<std::string> ProgramArguments(int, char**) {
    // Split here rather than by CommandLineToArgvW: shell32 is not loaded at
    // the loader's start (it imports only what System32 always maps).
    return SplitCommandLine(Utf8Text(GetCommandLineW()));
}

std::string ProgramArgumentsAsTyped(const std::vector<std::string>&) {
    return std::string(CommandLineTail(Utf8Text(GetCommandLineW())));
}

}  // namespace qarv::platform
