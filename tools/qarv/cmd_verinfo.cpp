// qarv verinfo: a file's version information, read from the translation the
// file itself lists first, as Windows shows it.
#include <CLI/CLI.hpp>
#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands.hpp"
#include "platform/TFileStream.hpp"
#include "output.hpp"
#include "system_paths.hpp"
#include "version/TVersionInfo.hpp"
#include "version/file_version_block.hpp"
#include "version/version_tables.hpp"

namespace qarv::tool {
namespace {

// Reads the version block of a Windows file and prints its properties for one translation or for
// all of them, as text or JSON. Language and code page arguments are checked while the command
// line is parsed, then parsed again by Chosen, which relies on that earlier check. Run first makes
// sure the file opens, reads the block, settles which translations to show, and warns when the one
// asked for is not listed. Both output forms walk the same property table, so they show the same
// properties in the same order.
std::string Lower(std::string_view s) {
    std::string out(s);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char beyond ASCII can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Four hexadecimal digits, or a name of the version component's table
// without its two-letter prefix, in any case.
template <typename Table>
std::optional<std::uint16_t> ParseId(const Table& table, const std::string& text) {
    // The hexadecimal form is tried first, so a table name made of four hex letters would be read
    // as a number. The length and digit tests mean std::stoul cannot throw here and its result
    // fits 16 bits: FFFF is 65535, and 0409 gives 1033.
    if (text.size() == 4 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
        return static_cast<std::uint16_t>(std::stoul(text, nullptr, 16));
    // The first matching entry wins. Dropping the prefix needs names of at least two characters,
    // since substr throws when it starts past the end.
    for (const auto& entry : table)
        if (Lower(entry.Name.substr(2)) == Lower(text)) return entry.Id;
    return std::nullopt;
}

template <typename Table>
CLI::Validator IdValidator(const Table& table, const char* what) {
    // The table is captured by reference and the label as a bare pointer, so both must outlive the
    // parsing. Pass tables of static lifetime and string literals, not locals.
    return CLI::Validator(
        [&table, what](std::string& text) -> std::string {
            // CLI11 takes an empty string as acceptance and other text as the error to report. The
            // argument itself is left as typed, which is why Chosen has to parse it again.
            return ParseId(table, text) ? std::string()
                                        : fmt::format("unknown {} '{}' (a name or four hex digits)", what, text);
        },
        "NAME|HEX");
}

// An id the table lacks gives an empty string, which Described takes to mean that there is no
// name.
template <typename Table>
std::string NameOf(const Table& table, std::uint16_t id) {
    for (const auto& entry : table)
        if (entry.Id == id) return std::string(entry.Name.substr(2));
    return {};
}

// The key with the names the version component gives both parts, when it has them.
std::string Described(const Translation& translation) {
    // Language 0 is named here without a table lookup, so such a translation is always shown with
    // its parentheses. If just one part has a name the other shows as "?", and if neither has one
    // the key stands alone.
    const std::string language = translation.Language == 0 ? "neutral" : NameOf(kLanguages, translation.Language);
    const std::string codePage = NameOf(kCharacterSets, translation.CodePage);
    if (language.empty() && codePage.empty()) return translation.Key();
    return fmt::format("{} ({}, {})", translation.Key(), language.empty() ? "?" : language,
                       codePage.empty() ? "?" : codePage);
}

// An empty Language or Charset means the option was not given, and Chosen then keeps that part of
// the file's first translation.
struct Options {
    std::string File;
    std::string Language;
    std::string Charset;
    bool All = false;
    bool Json = false;
};

void CheckReadable(const std::string& file) {
    // With an error code is_directory does not throw. A path it cannot examine counts as no folder
    // and goes on to OpenInput, which reports the reason.
    std::error_code ec;
    if (std::filesystem::is_directory(PathOf(file), ec)) throw ToolError(fmt::format("{}: is a folder", file));
    (void)OpenInput(file);
}

// The translations to show: every one with --all; else the one the options
// name, a part not named taken from the file's first translation.
std::vector<Translation> Chosen(const Options& options, const std::vector<Translation>& listed) {
    if (options.All) return listed;
    // A file that lists no translation gets this fixed pair, so there is always one to start from.
    // With a first translation of 0407 and 04B0, --charset 04E4 alone gives 0407 and 04E4.
    Translation t = listed.empty() ? Translation{0x0409, 0x04E4} : listed.front();
    // Dereferenced without a test because IdValidator has already refused text that ParseId cannot
    // read. An option registered without that check would make this undefined behaviour.
    if (!options.Language.empty()) t.Language = *ParseId(kLanguages, options.Language);
    if (!options.Charset.empty()) t.CodePage = *ParseId(kCharacterSets, options.Charset);
    return {t};
}

nlohmann::ordered_json AsJson(const Translation& translation, const TVersionInfo& info) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["Translation"] = translation.Key();
    // The version library's texts are UTF-8 on every system.
    for (const auto& property : kVersionInfoProperties)
        object[std::string(property.Name)] = info.*property.Member;
    return object;
}

void Run(const Options& options) {
    CheckReadable(options.File);
    // Comes after CheckReadable, so a folder or a file that cannot be opened gets its own message,
    // not the one about missing version information.
    std::optional<FileVersionBlock> block = FileVersionBlock::Read(options.File);
    if (!block) throw ToolError(fmt::format("{}: has no version information", options.File));
    const std::vector<Translation> listed = block->Translations();
    const std::vector<Translation> chosen = Chosen(options, listed);
    // Without --all there is exactly one chosen translation, so front() is valid. With --all the
    // list may be empty, and testing that flag first keeps front() from being called on it. This
    // only warns: the properties are still looked up and printed.
    if (!options.All && std::find(listed.begin(), listed.end(), chosen.front()) == listed.end()) {
        std::string known;
        for (const Translation& t : listed) known += (known.empty() ? "" : ", ") + t.Key();
        Print(stderr, "qarv: warning: {} has no string table {}{}\n", options.File, chosen.front().Key(),
                   known.empty() ? std::string() : "; it has " + known);
    }

    if (options.Json) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const Translation& t : chosen) all.push_back(AsJson(t, block->InfoFor(t)));
        // One object without --all, the whole array with it, even when that holds one translation
        // or none. front() is reached only when exactly one element was added.
        const auto& shown = options.All ? all : all.front();
        Print("{}\n", shown.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
        return;
    }
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (i > 0) Print("\n");
        Print("Translation: {}\n", Described(chosen[i]));
        const TVersionInfo info = block->InfoFor(chosen[i]);
        // Each table entry pairs a printed name with a pointer to a TVersionInfo member, so an
        // entry added to the table appears here and in the JSON without a change to either loop.
        for (const auto& property : kVersionInfoProperties) Print("{}: {}\n", property.Name, info.*property.Member);
    }
}

}  // namespace

void RegisterVersionCommands(CLI::App& app) {
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand("verinfo", "Print a file's version information");
    cmd->add_option("FILE", options->File, "the Windows program or library to read")->required();
    auto* language = cmd->add_option("--language", options->Language,
                                     "string table language: a name such as usenglish, german, or four hex digits "
                                     "such as 0409 or 0000 (default: the file's first translation)")
                         ->check(IdValidator(kLanguages, "language"));
    auto* charset = cmd->add_option("--charset", options->Charset,
                                    "string table code page: a name such as multilingual, unicode, or four hex "
                                    "digits such as 04E4 or 04B0 (default: the file's first translation)")
                        ->check(IdValidator(kCharacterSets, "character set"));
    auto* all = cmd->add_flag("--all", options->All, "print every translation the file has");
    // Makes --all together with either option a usage error; Chosen would otherwise ignore the
    // language or code page silently.
    all->excludes(language)->excludes(charset);
    cmd->add_flag("--json", options->Json,
                  "print one JSON object keyed by the property names, with the Translation read (an array with --all)");
    cmd->footer(
        "Without --language and --charset the file's own first translation is read, as Windows shows it;\n"
        "the first line names the translation. A file without version information is an error.");
    cmd->callback([options] { Run(*options); });
}

}  // namespace qarv::tool
