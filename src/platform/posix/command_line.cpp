/*
 * Copies the argc arguments, program name included, into owned strings.
 */
#include "platform/command_line.hpp"

namespace qarv::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace qarv::platform
