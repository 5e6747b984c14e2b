/*
 * Converts names between their stored ANSI form and the system's text, and checks the command-line
 * values that go with them. Where the system has an ANSI code page, that page decides and
 * codePage_ is ignored. Elsewhere codePage_ does, normally filled from --codepage.
 */
#include "archive_names.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <filesystem>

#include "commands.hpp"
#include "platform/ansi_text.hpp"
#include "system_paths.hpp"

namespace qarv::tool {

std::optional<std::string> ArchiveNames::ToStored(std::string_view systemText) const {
    if (platform::SystemHasAnsiCodePage()) return platform::Utf8ToAnsi(systemText);
    return Utf8ToCodePage(systemText, codePage_);
}

std::string ArchiveNames::ToSystem(std::string_view stored) const {
    if (platform::SystemHasAnsiCodePage()) return platform::AnsiToUtf8(stored);
    return CodePageToUtf8(stored, codePage_);
}

// Gives nothing where the system has its own ANSI code page; callers must handle that case.
std::optional<std::string> ArchiveNames::ToFileName(std::string_view stored) const {
    if (platform::SystemHasAnsiCodePage()) return std::nullopt;
    return CodePageToUtf8(stored, codePage_);
}

// The parser writes to codePage later, so the variable must outlive the parse.
void AddCodePageOption(CLI::App& command, int& codePage) {
    std::string known;
    for (const int page : SupportedCodePages()) known += (known.empty() ? "" : ", ") + std::to_string(page);
    command
        .add_option("--codepage", codePage,
                    fmt::format("ANSI code page of the stored names: {} (default {}); on Windows names are "
                                "the system's own and this is not used",
                                known, kDefaultCodePage))
        ->type_name("N")
        ->check(CLI::Validator(
            [known](std::string& text) -> std::string {
                // Zero marks text that is not wholly a number: "1252x" stops after 4 of 5
                // characters and is reset, and a throwing stoi leaves it as it was.
                int page = 0;
                try {
                    std::size_t used = 0;
                    page = std::stoi(text, &used);
                    if (used != text.size()) page = 0;
                } catch (const std::exception&) {
                }
                // CLI11 takes an empty string as acceptance and other text as the error.
                return IsSupportedCodePage(page) ? std::string()
                                                 : fmt::format("unknown code page {} (known: {})", text, known);
            },
            "N"));
}

void CheckArchivePath(const std::string& path) {
    std::error_code ec;
    // With ec a path that cannot be examined does not throw; it counts as no folder and passes.
    if (std::filesystem::is_directory(PathOf(path), ec))
        throw ToolError(fmt::format("{}: is a folder, not an archive (name its volume, e.g. setup.1)", path));
}

}  // namespace qarv::tool
