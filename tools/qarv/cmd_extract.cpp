// qarv extract: members into one folder through TQarvCompress, as the loader
// extracts them, with their integrity tags checked.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/format/EQK.hpp"
#include "archive/format/archive_format.hpp"
#include "archive/component/archive_open.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/format/medium_options.hpp"
#include "archive/format/stored_path.hpp"
#include "opened_archive.hpp"
#include "archive_text.hpp"
#include "commands.hpp"
#include "member_patterns.hpp"
#include "output.hpp"
#include "platform/files.hpp"
#include "platform/member_folders.hpp"
#include "platform/terminal.hpp"
#include "platform/work_file.hpp"
#include "progress.hpp"
#include "system_paths.hpp"
#include "util/paths.hpp"
#include "util/strings.hpp"

namespace qarv::tool {
namespace {

namespace fs = std::filesystem;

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
    bool Flat = false;         // --flat: every member under its last part, whatever the medium says
    bool KeepFolders = false;  // --keep-folders: every member under its whole stored path
    bool AllCaseTwins = false;
    int Threads = MachineDecodeThreads();
    int CodePage = kCodePageAsRecorded;
    std::vector<std::string> Names;
};

// Thrown by the question when the user gives up: no later member is tried.
struct GaveUp {};

// Asks on the terminal for the folder of a missing volume. The component
// asks again (a few times) while the volume is still not there; an empty
// answer, or the end of the input, gives up with the component's own error.
void AskForVolume(ProgressBar& bar, const TQarvCompress& compress, std::int32_t diskNumber, std::string& path,
                  bool& gaveUp) {
    bar.Clear();
    Print(stderr, "Volume {} ({}) is not in {}.\nFolder that holds it (empty to give up): ", diskNumber,
               ExtractFileName(compress.CompressedFile()), path.empty() ? "the current folder" : path);
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) Print(stderr, "\n");
    const std::string folder(Trim(answer));
    if (folder.empty()) {
        gaveUp = true;
        throw EQKCannotOpenCorrectPartition(diskNumber);
    }
    path = folder;
}

// The members the names on the command line choose, each unmatched name
// reported, and the compressed bytes they hold: the progress bar's total.
struct ChosenMembers {
    MemberSelection Selection;
    std::vector<std::int64_t> CompressedSize;  // of each of Selection.StoredNames
    std::int64_t Compressed = 0;
};

// The loader looks a member up by its name with letter case folded, so of
// members whose names differ in case alone it extracts the first, on every
// system: so does extract, with test's warning, unless --all-case-twins.
void LeaveOutCaseTwins(const TQarvCompress& compress, std::vector<std::string>& members, const ArchiveNames& names) {
    std::erase_if(members, [&](const std::string& member) {
        // The member the name finds exactly is the first of its folded name
        // when that one has the name itself (one look-up, not two).
        const std::int32_t first = compress.Headers().IndexOfFile(member);
        if (first < 0 ||
            compress.Headers().FileNameOf(first) == std::string_view(member).substr(0, member.find(kLookupNameEnd)))
            return false;
        Print(stderr, "qarv: warning: {}: an earlier member has the same name; this one is never extracted\n",
              names.ToShown(member));
        return true;
    });
}

// A killed extraction leaves the work files of the members it was decoding,
// each beside its target: in the target folder, or with kept folders in the
// member's own folder below it. The ones this extraction would make (the
// same members into the same folder) are removed before it writes, unless a
// run still writes them. A folder below the target is looked into only when
// it is there, reached without following a link. Nothing else is touched,
// a user's hidden files included.
void RemoveLeftovers(const TQarvCompress& compress, const ExtractOptions& options, const std::vector<std::string>& members) {
    // An empty folder, the usual one to extract into, holds none.
    if (platform::FolderHoldsNothing(AddBackSlash(options.Directory))) return;
    std::map<std::string, std::vector<std::string>> namesByFolder;  // folders below the target -> file names
    for (const std::string& member : members) {
        try {
            const std::string target = compress.TargetFileName(member);
            const std::string_view folders = compress.KeepFolders ? StoredPathFolders(target, PathDelim) : "";
            namesByFolder[std::string(folders)].push_back(target.substr(folders.empty() ? 0 : folders.size() + 1));
        } catch (const EQKCouldNotCreateFile&) {
            // fails at its turn, with its reason
        }
    }
    int removed = 0;
    for (const auto& [folders, targets] : namesByFolder) {
        if (!folders.empty() && !platform::FoldersBelowExist(options.Directory, folders)) continue;
        const std::string folder = AddBackSlash(options.Directory) + AddBackSlash(folders);
        for (const platform::FoundWorkFile& work : platform::WorkFile::FindIn(folder, targets))
            if (work.Kind == platform::WorkFileKind::New && platform::RemoveFileNoOneWrites(folder + work.Name))
                ++removed;
    }
    if (removed > 0)
        Print(stderr, "qarv: removed {} left by an earlier extraction that was stopped\n",
              CountOf(removed, "work file", "work files"));
}

ChosenMembers ChooseMembers(TQarvCompress& compress, const ExtractOptions& options, const ArchiveNames& names) {
    ChosenMembers chosen;
    std::vector<std::string> storedNames;
    std::vector<std::int64_t> sizes;
    const std::int32_t count = compress.GetFileCount();  // reads the directory when it must
    storedNames.reserve(static_cast<std::size_t>(count));
    sizes.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        storedNames.emplace_back(compress.Headers().FileNameOf(i));
        sizes.push_back(compress.Headers().ExtentOf(i).CompressedSize);
    }
    chosen.Selection = SelectMembers(storedNames, options.Names, names);
    for (const std::string& pattern : chosen.Selection.Unmatched)
        Print(stderr, "qarv: {}: no such member in the archive\n", pattern);
    if (!options.AllCaseTwins) LeaveOutCaseTwins(compress, chosen.Selection.StoredNames, names);
    // The chosen names follow the archive's order, each the first member of
    // its name: the one extraction finds for it.
    std::size_t at = 0;
    for (const std::string& name : chosen.Selection.StoredNames) {
        while (at < storedNames.size() && storedNames[at] != name) ++at;
        chosen.CompressedSize.push_back(at < sizes.size() ? sizes[at] : 0);
        chosen.Compressed += chosen.CompressedSize.back();
    }
    return chosen;
}

// What the component's events show while it extracts: the bar, a line per
// member (telling a kept file from an extracted one), and the question for a
// missing volume when --prompt-disk asks for it.
struct ExtractionReport {
    std::int64_t DoneBefore = 0;  // compressed bytes of the members before the current one
    std::string Label;
    bool GaveUp = false;
};

void ReportEvents(TQarvCompress& compress, const ExtractOptions& options, const ArchiveNames& names, ProgressBar& bar,
                  std::int64_t total, ExtractionReport& report) {
    compress.OnStatus = [&, total](TQarvCompress&, const TlzhFileStats& s) {
        bar.Update(report.DoneBefore + s.FileBytesDone, total, report.Label);
    };
    if (options.PromptDisk) {
        compress.OnNewDisk = [&](TQarvCompress& component, std::int32_t diskNumber, std::string& path) {
            AskForVolume(bar, component, diskNumber, path, report.GaveUp);
        };
    }
    // A member reported done without a path written is one the overwrite
    // rule left in place: the component has looked at the target already.
    compress.OnAfterExtracting = [&](TQarvCompress&, const TlzhFileStats& s) {
        if (options.Quiet) return;
        bar.Print(fmt::format("  {}{}\n", names.ToShown(s.FileName), s.WrittenPath.empty() ? "  (kept the existing file)" : ""));
    };
}

// A folder that cannot be made is named once, with the system's reason,
// not as the failure of each member in it.
void MakeTargetFolder(const std::string& directory) {
    if (directory.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(PathOf(directory), ec);
    if (ec) throw ToolError(fmt::format("cannot create the folder {}: {}", directory, ec.message()));
}

void RunExtract(const ExtractOptions& options) {
    TQarvCompress compress;
    OpenNamedArchive(compress, options.Archive);
    const ArchiveNames names = NamesOf(compress, options.CodePage);
    ChosenMembers chosen = ChooseMembers(compress, options, names);
    const std::vector<std::string>& members = chosen.Selection.StoredNames;

    ProgressBar bar(!options.Quiet);
    compress.ExtractDirectory = options.Directory;
    // As the loader does for the medium, unless the user chooses.
    compress.KeepFolders = options.KeepFolders || (!options.Flat && compress.HeadersLoaded() &&
                                                   ReadMediumOptions(compress.Headers()).KeepFolders);
    compress.Overwrite = kPolicies.at(Lower(options.Overwrite));
    compress.CheckIntegrity = !options.NoCheck;
    ExtractionReport report;
    ReportEvents(compress, options, names, bar, chosen.Compressed, report);
    if (!members.empty()) MakeTargetFolder(options.Directory);
    RemoveLeftovers(compress, options, members);

    // A damaged member ends only itself: it is named and the others still
    // arrive. Members whose files differ in letter case alone (from other
    // folders, or twins kept by --all-case-twins) each get their own file
    // where the file system tells them apart; where it does not, the later
    // one is named and skipped rather than written over the first (decided
    // at its turn, once the first is in place).
    bool failed = !chosen.Selection.Unmatched.empty();
    compress.ExactNames = true;
    compress.DecodeThreads = options.Threads;
    // The handlers below skip only the later of two names alike but for
    // letter case, and every failure ends only its member.
    compress.PlaceAhead = true;
    // The file name written first of each name alike but for letter case:
    // names, not paths, since all lie in the one folder, and looked up
    // folded without a folded copy.
    struct FoldedHash {
        std::size_t operator()(std::string_view name) const noexcept {
            return static_cast<std::size_t>(FoldedNameHash(name));
        }
    };
    struct FoldedEqual {
        bool operator()(std::string_view a, std::string_view b) const noexcept { return SameName(a, b); }
    };
    std::unordered_set<std::string, FoldedHash, FoldedEqual> firstNames;
    firstNames.reserve(members.size());
    const std::string folder = AddBackSlash(options.Directory);
    std::size_t turn = 0;  // members taken up so far
    bool inTurn = false;   // the events of the member in turn have begun
    // The bar moves on to the next member: every member is taken up in
    // order, by its first event or by its failure, whichever comes first.
    const auto takeUp = [&] {
        if (turn > 0) report.DoneBefore += chosen.CompressedSize[turn - 1];
        ++turn;
        inTurn = true;
        if (!bar.Drawn()) return;
        report.Label = fmt::format("{}/{} {}", turn, members.size(), names.ToShown(members[turn - 1]));
        bar.Update(report.DoneBefore, chosen.Compressed, report.Label);
    };
    const auto reportBefore = compress.OnBeforeExtracting;
    compress.OnBeforeExtracting = [&](TQarvCompress& component, const TlzhFileStats& s) {
        takeUp();
        const std::string& member = members[turn - 1];
        const std::string& fileName = component.DestName();
        const auto [earlier, first] = firstNames.insert(fileName);
        if (!first && *earlier != fileName && platform::SameFile(folder + *earlier, folder + fileName)) {
            failed = true;
            inTurn = false;
            component.SetSkipFile(true);
            bar.PrintError(fmt::format("qarv: {}: skipped: this file system does not tell {} from {}, written "
                                       "before it\n",
                                       names.ToShown(member), Shown(fileName), Shown(ExtractFileName(folder + *earlier))));
            return;
        }
        if (reportBefore) reportBefore(component, s);
    };
    const auto reportAfter = compress.OnAfterExtracting;
    compress.OnAfterExtracting = [&](TQarvCompress& component, const TlzhFileStats& s) {
        inTurn = false;
        reportAfter(component, s);
    };
    compress.OnMemberFailed = [&](TQarvCompress&, const std::string& member, const std::exception& error) {
        if (!inTurn) takeUp();
        inTurn = false;
        failed = true;
        bar.PrintError(fmt::format("qarv: {}: {}\n", names.ToShown(member), names.ToShownMessage(error.what())));
        if (report.GaveUp) throw EAbort();  // the user gave up on a volume: no later member is tried
    };
    compress.SetFilesToProcess(std::vector<std::string>(members));
    compress.Extract();
    bar.Clear();
    if (failed) throw FailuresReported();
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
    auto* flat = cmd->add_flag("--flat", options->Flat,
                               "write every member under the last part of its name, side by side (the default "
                               "unless the archive was made with --keep-folders)");
    cmd->add_flag("--keep-folders", options->KeepFolders,
                  "write every member under its whole stored path, making its folders (the default for an "
                  "archive made with --keep-folders)")
        ->excludes(flat);
    cmd->add_flag("-q,--quiet", options->Quiet, "print nothing but errors (no member lines, no progress bar)");
    cmd->add_option("-j,--threads", options->Threads,
                    fmt::format("members decoded side by side (default: one per core, at most 8; here {})",
                                MachineDecodeThreads()))
        ->check(CLI::Range(1, 64))
        ->type_name("N");
    cmd->add_flag("--all-case-twins", options->AllCaseTwins,
                  "also extract members whose names differ from an earlier one's in letter case alone, each "
                  "under its own name where the file system tells them apart (the loader extracts the first)");
    AddCodePageOption(*cmd, options->CodePage);
    cmd->add_option("NAME", options->Names,
                    "members to extract (default: all): stored names, '/' or '\\' between folders, "
                    "with * and ? as wildcards; a folder picks the members under it");
    cmd->footer(
        "Each member is written under the last part of its stored name, so the folder receives a flat set\n"
        "of files, as the loader unpacks them; an archive made with --keep-folders gets its folders back, as\n"
        "the loader makes them (a stored path that is absolute, names a drive or a device, or holds an empty\n"
        "part, . or .., is refused, and no folder is made through a symbolic link). --overwrite: always replaces; never keeps an existing file;\n"
        "date replaces an older one; version replaces it when the stored version is newer than the file's\n"
        "own (or it has none); versiondate decides by version, then by date when the versions are equal.\n"
        "A member that fails (damaged, or its volume missing) is named and the others are still extracted;\n"
        "so is a NAME that matches no member. The exit status is then 1. Of members whose names differ in\n"
        "letter case alone only the first is extracted, as the loader does (--all-case-twins: each).\n"
        "Work files that a stopped extraction of the same members into the folder (or, with kept folders,\n"
        "into each member's own folder) left are removed first.");
    cmd->callback([options] {
        if (options->PromptDisk && !platform::IsTerminal(stdin))
            throw CLI::ValidationError("--prompt-disk", "needs a terminal on standard input to ask for the volume");
        RunExtract(*options);
    });
}

}  // namespace qarv::tool
