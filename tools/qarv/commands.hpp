#pragma once
// Each command of the tool registers its subcommand on the application.
// Handlers throw ToolError (exit 1) for failures; CLI11 reports usage errors (exit 2).
#include <stdexcept>
#include <string>

namespace CLI {
class App;
}

namespace qarv::tool {

struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void RegisterCodecCommands(CLI::App& app);
void RegisterCreateCommand(CLI::App& app);
// list and extract
void RegisterReadCommands(CLI::App& app);
void RegisterVersionCommands(CLI::App& app);

}  // namespace qarv::tool
