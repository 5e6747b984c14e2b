#pragma once
// Each command of the tool registers its subcommand on the application.
// Handlers throw ToolError (exit 1) for failures; CLI11 reports usage errors (exit 2).
#include <memory>
#include <stdexcept>
#include <string>

namespace CLI {
class App;
}

namespace qarv::platform {
class TFileStream;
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

// A file a command reads, opened through the file layer (any path on every
// system); a ToolError "cannot open PATH: reason" when it cannot be.
[[nodiscard]] std::unique_ptr<platform::TFileStream> OpenInput(const std::string& path);

void RegisterCodecCommands(CLI::App& app);
void RegisterCreateCommand(CLI::App& app);
void RegisterListCommand(CLI::App& app);
void RegisterTestCommand(CLI::App& app);
void RegisterExtractCommand(CLI::App& app);
void RegisterVersionCommands(CLI::App& app);
void RegisterHelpCommand(CLI::App& app);

}  // namespace qarv::tool
