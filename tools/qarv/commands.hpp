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

// The command has already reported its failures (test, one per failing
// member) and only the exit status is left to set.
struct FailuresReported : std::runtime_error {
    FailuresReported() : std::runtime_error("failures reported") {}
};

void RegisterCodecCommands(CLI::App& app);
void RegisterCreateCommand(CLI::App& app);
void RegisterListCommand(CLI::App& app);
void RegisterTestCommand(CLI::App& app);
void RegisterExtractCommand(CLI::App& app);
void RegisterVersionCommands(CLI::App& app);
void RegisterHelpCommand(CLI::App& app);

}  // namespace qarv::tool
