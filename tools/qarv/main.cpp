// qarv: create, inspect, test and extract setup archives.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "commands.hpp"
#include "output.hpp"
#include "platform/program_arguments.hpp"
#include "platform/interrupt_cleanup.hpp"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Output that never arrived is a failure, as it is for ls or tar: a listing
// cut short by a full disk must not end with status 0. Checked once, here,
// for every command; stdio remembers an earlier failed write.
int FinishOutput(int status) {
    const bool flushFailed = std::fflush(stdout) != 0;
    const int error = errno;
    if (!flushFailed && !std::ferror(stdout)) return status;
    qarv::tool::Print(stderr, "qarv: cannot write to standard output: {}\n", std::strerror(error != 0 ? error : EIO));
    return kExitFailure;
}

int UsageError(const std::string& message, const std::string& helpCommand) {
    qarv::tool::Print(stderr, "qarv: {}\nRun '{} --help' for more information.\n", message, helpCommand);
    return kExitUsage;
}

std::string CommandList(const CLI::App& app) {
    std::string names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (!names.empty()) names += ", ";
        names += sub->get_name();
    }
    return names;
}

// The command the arguments name, or nothing when the first one is an option.
const CLI::App* NamedCommand(CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return nullptr;
    try {
        return app.get_subcommand(argv[1]);
    } catch (const CLI::OptionNotFound&) {
        return nullptr;
    }
}

}  // namespace

int main(int systemArgc, char** systemArgv) {
    qarv::platform::InstallInterruptCleanup();
    // UTF-8 arguments, as every text inside: names outside the ANSI code page work on Windows too.
    std::vector<std::string> arguments = qarv::platform::ProgramArguments(systemArgc, systemArgv);
    arguments.insert(arguments.begin(), systemArgc > 0 ? systemArgv[0] : "qarv");
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());
    char** argv = pointers.data();

    CLI::App app{"qarv: create, list, test and extract setup archives", "qarv"};
    app.set_version_flag("-V,--version", std::string("qarv ") + QARV_VERSION);
    app.require_subcommand(1);
    app.footer("Run 'qarv COMMAND --help' (or 'qarv help COMMAND') for the options of one command.");
    qarv::tool::RegisterCreateCommand(app);
    qarv::tool::RegisterListCommand(app);
    qarv::tool::RegisterTestCommand(app);
    qarv::tool::RegisterExtractCommand(app);
    qarv::tool::RegisterVersionCommands(app);
    qarv::tool::RegisterCodecCommands(app);
    qarv::tool::RegisterHelpCommand(app);

    if (argc < 2)
        return UsageError("give a command: " + CommandList(app), "qarv");
    if (argv[1][0] != '-' && NamedCommand(app, argc, argv) == nullptr)
        return UsageError(fmt::format("unknown command '{}'; the commands are {}", argv[1], CommandList(app)), "qarv");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return FinishOutput(app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return FinishOutput(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return FinishOutput(app.exit(e));
    } catch (const CLI::ParseError& e) {
        const CLI::App* command = NamedCommand(app, argc, argv);
        std::fflush(stdout);
        return UsageError(e.what(), command ? "qarv " + command->get_name() : std::string("qarv"));
    } catch (const qarv::tool::FailuresReported&) {
        return FinishOutput(kExitFailure);
    } catch (const std::exception& e) {
        // A write to standard output that failed inside the formatter is
        // reported as what it is, not as the formatter's words.
        if (std::ferror(stdout)) return FinishOutput(kExitFailure);
        FinishOutput(kExitFailure);
        qarv::tool::Print(stderr, "qarv: {}\n", e.what());
        return kExitFailure;
    }
    return FinishOutput(kExitSuccess);
}
