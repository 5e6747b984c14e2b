#include "platform/process_start.hpp"

#include <windows.h>

namespace qarv::platform {

bool StartProgram(const TProgramStart& start) {
    // WinExec reports success with a value above 31.
    return WinExec(start.CommandLine.c_str(), SW_SHOW) > 31;
}

}  // namespace qarv::platform
