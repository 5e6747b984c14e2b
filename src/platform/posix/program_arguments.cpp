/*
 * Drops the program name from the arguments and joins a list into one command line.
 */
#include "platform/program_arguments.hpp"

#include "util/command_line.hpp"

namespace qarv::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // With argc 0, argv + 1 would lie past the range's end.
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::string ProgramArgumentsAsTyped(const std::vector<std::string>& arguments) { return JoinArguments(arguments); }

}  // namespace qarv::platform
