// qarv help [COMMAND]: the same text as --help, for those who type it as git or go.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <memory>
#include <string>

#include "commands.hpp"
#include "output.hpp"

namespace qarv::tool {

void RegisterHelpCommand(CLI::App& app) {
    auto command = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand("help", "Show the help of qarv or of one command");
    cmd->add_option("COMMAND", *command, "the command to explain");
    cmd->callback([&app, command] {
        if (command->empty()) {
            // app.help() would describe the command being run, this one.
            Print("{}", app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
            return;
        }
        const CLI::App* sub = nullptr;
        try {
            sub = app.get_subcommand(*command);
        } catch (const CLI::OptionNotFound&) {
            throw CLI::ValidationError("COMMAND", "unknown command '" + *command + "'");
        }
        Print("{}", sub->get_formatter()->make_help(sub, app.get_name() + " " + sub->get_name(),
                                                         CLI::AppFormatMode::Normal));
    });
}

}  // namespace qarv::tool
