// qarv: create, inspect, test and extract setup archives.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cstdio>
#include <exception>

#include "commands.hpp"
#include "platform/interrupt_cleanup.hpp"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    qarv::platform::InstallInterruptCleanup();
    CLI::App app{"qarv: create, list, test and extract setup archives", "qarv"};
    app.set_version_flag("--version", std::string("qarv ") + QARV_VERSION);
    app.require_subcommand(1);
    app.footer("Run qarv COMMAND --help for the options of one command.");
    qarv::tool::RegisterCreateCommand(app);
    qarv::tool::RegisterListCommand(app);
    qarv::tool::RegisterTestCommand(app);
    qarv::tool::RegisterExtractCommand(app);
    qarv::tool::RegisterVersionCommands(app);
    qarv::tool::RegisterCodecCommands(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    } catch (const qarv::tool::FailuresReported&) {
        std::fflush(stdout);
        return kExitFailure;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        fmt::print(stderr, "qarv: {}\n", e.what());
        return kExitFailure;
    }
    return 0;
}
