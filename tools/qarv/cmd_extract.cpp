// qarv extract: members into one folder through TQarvCompress, as the loader
// extracts them, with their integrity tags checked.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cctype>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/EQK.hpp"
#include "archive/cmp_TQarvCompress.hpp"
#include "archive_open.hpp"
#include "commands.hpp"
#include "platform/files.hpp"
#include "progress.hpp"
#include "util/paths.hpp"
#include "util/strings.hpp"

namespace qarv::tool {
namespace {

// The overwrite rules by the names the command line uses.
const std::map<std::string, TOverwriteType> kPolicies{{"always", owAlways},   {"never", owNever},
                                                      {"date", owDate},       {"version", owVersion},
                                                      {"versiondate", owVersionDate}};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct ExtractOptions {
    std::string Archive;
    std::string Directory;
    std::string Overwrite = "always";
    bool PromptDisk = false;
    bool NoCheck = false;
    bool Quiet = false;
    std::vector<std::string> Names;
};

// Asks on the terminal for the folder of a missing volume. The component
// asks again (a few times) while the volume is still not there; an empty
// answer, or the end of the input, gives up with the component's own error.
void AskForVolume(ProgressBar& bar, const TQarvCompress& compress, std::int32_t diskNumber, std::string& path) {
    bar.Clear();
    fmt::print(stderr, "Volume {} ({}) is not in {}.\nFolder that holds it (empty to give up): ", diskNumber,
               ExtractFileName(compress.CompressedFile()), path.empty() ? "the current folder" : path);
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) fmt::print(stderr, "\n");
    const std::string folder(Trim(answer));
    if (folder.empty()) throw EQKCannotOpenCorrectPartition(diskNumber);
    path = folder;
}

void RunExtract(const ExtractOptions& options) {
    TQarvCompress compress;
    OpenArchive(compress, options.Archive);
    std::vector<std::string> names = options.Names;
    if (names.empty()) {
        const std::int32_t count = compress.GetFileCount();
        for (std::int32_t i = 0; i < count; ++i) names.push_back(compress.GetFileStats(i).FileName);
    }
    // The bar's whole: what the chosen members count towards the running
    // total (all of the directory's when every member is extracted, where it
    // shows TotalPercent). A name not in the archive fails in Extract itself.
    std::int64_t chosenCompressed = 0;
    for (const std::string& name : names) {
        const std::int32_t index = compress.Headers().IndexOfFile(name);
        if (index >= 0) chosenCompressed += compress.GetFileStats(index).CompressedSize;
    }

    ProgressBar bar(!options.Quiet);
    compress.ExtractDirectory = options.Directory;
    compress.Overwrite = kPolicies.at(Lower(options.Overwrite));
    compress.CheckIntegrity = !options.NoCheck;
    compress.SetFilesToProcess(names);
    compress.OnStatus = [&](TQarvCompress&, const TlzhFileStats& s) {
        bar.Update(s.TotalBytesDone, chosenCompressed, s.FileName);
    };
    if (options.PromptDisk) {
        compress.OnNewDisk = [&](TQarvCompress& component, std::int32_t diskNumber, std::string& path) {
            AskForVolume(bar, component, diskNumber, path);
        };
    }

    // Whether each target was there before and replaced, to tell a kept file from an extracted one.
    bool existed = false;
    bool replaced = false;
    compress.OnBeforeExtracting = [&](TQarvCompress& component, const TlzhFileStats& s) {
        existed = platform::FileExists(AddBackSlash(component.ExtractDirectory) + MemberFileName(s.FileName));
        replaced = false;
    };
    compress.OnReplace = [&](TQarvCompress&, const TlzhFileStats&) { replaced = true; };
    compress.OnAfterExtracting = [&](TQarvCompress&, const TlzhFileStats& s) {
        if (options.Quiet) return;
        bar.Print(stdout, fmt::format("  {}{}\n", s.FileName, existed && !replaced ? "  (kept the existing file)" : ""));
    };
    compress.Extract();
}

}  // namespace

void RegisterExtractCommand(CLI::App& app) {
    auto options = std::make_shared<ExtractOptions>();
    auto* cmd = app.add_subcommand("extract", "Extract members of an archive into one folder");
    cmd->add_option("ARCHIVE", options->Archive, "the archive (any volume's name)")->required();
    cmd->add_option("-d,--directory", options->Directory, "target folder (created when missing); default: here")
        ->type_name("DIR");
    std::vector<std::string> policyNames;
    for (const auto& [name, policy] : kPolicies) policyNames.push_back(name);
    cmd->add_option("--overwrite", options->Overwrite, "when an existing file is replaced (default: always)")
        ->check(CLI::IsMember(policyNames, CLI::ignore_case))
        ->type_name("POLICY");
    cmd->add_flag("--prompt-disk", options->PromptDisk,
                  "ask on the terminal for the folder of a missing volume instead of failing");
    cmd->add_flag("--no-check", options->NoCheck, "do not check the members' integrity tags");
    cmd->add_flag("-q,--quiet", options->Quiet, "print nothing but errors");
    cmd->add_option("NAME", options->Names, "members to extract, by stored name (default: all)");
    cmd->footer(
        "Each member is written under the last part of its stored name, so the folder receives a flat set\n"
        "of files, as the loader unpacks them. --overwrite: always replaces; never keeps an existing file;\n"
        "date replaces an older one; version replaces it when the stored version is newer than the file's\n"
        "own (or it has none); versiondate decides by version, then by date when the versions are equal.\n"
        "A member whose bytes differ from its integrity tag stops the extraction with exit status 1.");
    cmd->callback([options] { RunExtract(*options); });
}

}  // namespace qarv::tool
