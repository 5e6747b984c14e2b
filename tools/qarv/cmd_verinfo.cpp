// qarv verinfo: a file's version information, as the version rules see it.
#include <CLI/CLI.hpp>
#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <string>

#include "commands.hpp"
#include "platform/ansi_text.hpp"
#include "version/cmp_TVersion.hpp"

namespace qarv::tool {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A value by its name without the two-letter prefix, in any case, or by its
// identifier as four hexadecimal digits.
template <typename Table>
auto FindValue(const Table& table, const std::string& text) -> std::optional<decltype(table[0].Value)> {
    const bool hex = text.size() == 4 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
                         return std::isxdigit(c) != 0;
                     });
    for (const auto& entry : table) {
        if (hex ? entry.Id == std::stoul(text, nullptr, 16) : Lower(entry.Name.substr(2)) == Lower(text))
            return entry.Value;
    }
    return std::nullopt;
}

template <typename Table>
CLI::Validator TableValidator(const Table& table, const char* what) {
    return CLI::Validator(
        [&table, what](std::string& text) -> std::string {
            return FindValue(table, text) ? std::string() : fmt::format("unknown {} '{}'", what, text);
        },
        "NAME|HEX");
}

struct Options {
    std::string file;
    std::string language = "usenglish";
    std::string charset = "multilingual";
    bool json = false;
};

void Run(const Options& options) {
    if (!std::ifstream(options.file, std::ios::binary))
        throw ToolError(fmt::format("cannot open {}", options.file));
    TVersionResource& resource = SharedVersionResource();
    resource.SetLanguage(*FindValue(kLanguages, options.language));
    resource.SetCharacterSet(*FindValue(kCharacterSets, options.charset));
    resource.SetFileName(options.file);
    const TVersionInfo& info = resource.VersionInfo();

    if (options.json) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const auto& property : kVersionInfoProperties)
            object[std::string(property.Name)] = platform::AnsiToUtf8(info.*property.Member);
        fmt::print("{}\n", object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
        return;
    }
    for (const auto& property : kVersionInfoProperties) fmt::print("{}: {}\n", property.Name, info.*property.Member);
}

}  // namespace

void RegisterVersionCommands(CLI::App& app) {
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand("verinfo", "Print a file's version information");
    cmd->add_option("FILE", options->file, "the file to read")->required();
    cmd->add_option("--language", options->language,
                    "string table language: a name such as usenglish, german, or four hex digits such as 0409")
        ->check(TableValidator(kLanguages, "language"))
        ->capture_default_str();
    cmd->add_option("--charset", options->charset,
                    "string table code page: a name such as multilingual, unicode, or four hex digits such as 04E4")
        ->check(TableValidator(kCharacterSets, "character set"))
        ->capture_default_str();
    cmd->add_flag("--json", options->json, "print one JSON object keyed by the property names");
    cmd->callback([options] { Run(*options); });
}

}  // namespace qarv::tool
