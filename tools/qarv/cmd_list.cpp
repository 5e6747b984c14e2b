// qarv list: the archive's directory as the loader reads it, as a table or as JSON.
#include <CLI/CLI.hpp>
#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archive/component/archive_open.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "opened_archive.hpp"
#include "archive_text.hpp"
#include "bound_loader.hpp"
#include "commands.hpp"
#include "archive/format/medium_options.hpp"
#include "platform/ansi_text.hpp"
#include "output.hpp"

namespace qarv::tool {
namespace {

// Reads an archive's directory through TQarvCompress and prints it as a table or as one JSON
// object. The registration at the end binds the command line to a shared options object, and
// RunList does the work once parsing is done. It opens the archive, collects the members'
// statistics in directory order, sums them, and looks up the medium's options and the loaders
// bound to it. Both printers get the same collected data, so they differ only in form. The archive
// must be opened before its names, count or headers are asked for.
struct ListOptions {
    std::string Archive;
    bool Json = false;
    int CodePage = kCodePageAsRecorded;
};

// Volumes starts at 1, not 0, so an archive without members still reports one volume beside two
// zero sizes.
struct Totals {
    std::int64_t Original = 0;
    std::int64_t Compressed = 0;
    int Volumes = 1;
};

// Summed here in 64 bits: the statistics record's own totals are 32-bit.
Totals SumUp(const std::vector<TlzhFileStats>& members) {
    Totals totals;
    for (const TlzhFileStats& s : members) {
        totals.Original += s.OriginalSize;
        totals.Compressed += s.CompressedSize;
        // The volume count is the highest volume number a member names, not a count of files on
        // disk: members on volumes 1-1 and 1-3 give 3. The casts give std::max a list of one type,
        // which it needs to deduce its result.
        totals.Volumes = std::max({totals.Volumes, static_cast<int>(s.Header.FirstVolume()),
                                   static_cast<int>(s.Header.LastVolume())});
    }
    return totals;
}

// Columns counted in characters, not bytes: names beyond ASCII take several.
std::size_t Columns(std::string_view text) {
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx, so masking with 0xC0
    // leaves 0x80 for them and they are skipped. An é is C3 A9: C3 leaves C0 and counts, A9 leaves
    // 80 and does not, which makes one column.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Text as wide as the column or wider comes back whole, never cut. The comparison also keeps the
// unsigned subtraction from wrapping round: 10 columns in a width of 22 add 12 spaces, 25 columns
// add none.
std::string PadRight(const std::string& text, std::size_t width) {
    const std::size_t shown = Columns(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

void PrintTable(const std::vector<TlzhFileStats>& members, const Totals& totals, const ArchiveNames& names,
                const MediumOptions& medium, const std::vector<BoundLoader>& loaders) {
    std::size_t nameWidth = 4;
    for (const TlzhFileStats& s : members) nameWidth = std::max(nameWidth, Columns(names.ToShown(s.FileName)));
    Print("{:<{}}  {:>11}  {:>11}  {:>5}  {:<19}  {:<22}  {:<7}  {}\n", "Name", nameWidth, "Original",
               "Compressed", "Ratio", "Date", "Version", "Volumes", "Check");
    for (const TlzhFileStats& s : members) {
        Print("{}  {:>11}  {:>11}  {:>4}%  {:<19}  {}  {:<7}  {}\n", PadRight(names.ToShown(s.FileName), nameWidth),
                   s.OriginalSize, s.CompressedSize, s.FileRatio, FormatDate(s.Header.FileDate()),
                   PadRight(names.ToShown(s.Header.FileVersion()), 22), fmt::format("{}-{}", s.Header.FirstVolume(), s.Header.LastVolume()),
                   s.Header.HasIntegrityTag() ? "CRC" : "-");
    }
    Print("{:<{}}  {:>11}  {:>11}  {:>4}%  in {}\n",
               CountOf(static_cast<std::int64_t>(members.size()), "file", "files"), nameWidth, totals.Original,
               totals.Compressed, RatioPercent(totals.Compressed, totals.Original),
               CountOf(totals.Volumes, "volume", "volumes"));
    if (medium.WaitForInstaller)
        Print("The Windows loader waits for the installer, ends with its exit code and removes its folder.\n");
    if (medium.KeepFolders)
        Print("The loader and qarv extract write each member under its stored folders.\n");
    for (const BoundLoader& loader : loaders)
        Print("Bound to its loader {}, which records its {} and runs no other.\n", loader.Path,
              CountOf(static_cast<std::int64_t>(loader.Manifest.Parts.size()), "volume", "volumes"));
}

// Keyed by the names the statistics record and the directory use. Names and
// versions are converted from the archive's code page to UTF-8.
void PrintJson(const std::string& archive, const std::vector<TlzhFileStats>& members, const Totals& totals,
               const ArchiveNames& names, const MediumOptions& medium, const std::vector<BoundLoader>& loaders) {
    nlohmann::ordered_json bound = nlohmann::ordered_json::array();
    for (const BoundLoader& loader : loaders) bound.push_back(loader.Path);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TlzhFileStats& s : members) {
        list.push_back({
            {"FileName", names.ToSystem(s.FileName)},
            {"OriginalSize", s.OriginalSize},
            {"CompressedSize", s.CompressedSize},
            {"FileRatio", s.FileRatio},
            {"FileDate", FormatDate(s.Header.FileDate())},
            {"FileVersion", names.ToSystem(s.Header.FileVersion())},
            {"FirstVolume", s.Header.FirstVolume()},
            {"LastVolume", s.Header.LastVolume()},
            {"IntegrityTag", s.Header.HasIntegrityTag()},
        });
    }
    const nlohmann::ordered_json object = {
        {"Archive", archive},  // a path of this system, not a stored name
        {"Volumes", totals.Volumes},
        {"FileCount", members.size()},
        {"TotalOriginal", totals.Original},
        {"TotalCompressed", totals.Compressed},
        {"TotalRatio", RatioPercent(totals.Compressed, totals.Original)},
        {"WaitForInstaller", medium.WaitForInstaller},
        {"KeepFolders", medium.KeepFolders},
        // What the medium records; null when it records none.
        {"CodePage", medium.CodePage != 0 ? nlohmann::ordered_json(medium.CodePage) : nlohmann::ordered_json()},
        // The loaders beside volume 1 that record this medium (create --loader).
        {"BoundLoaders", bound},
        {"Members", list},
    };
    Print("{}\n", object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

void RunList(const ListOptions& options) {
    TQarvCompress compress;
    OpenNamedArchive(compress, options.Archive);
    const std::vector<BoundLoader> loaders = compress.ArchiveOffset == 0 && IsVolumeOne(compress.CompressedFile())
                                                 ? FindBoundLoaders(compress.CompressedFile(), RefusingLoader::Warns)
                                                 : std::vector<BoundLoader>();
    // The directory is read as the loader reads it: through its check.
    const std::unique_ptr<MediumCheck> check = loaders.empty() ? nullptr : BindToLoader(compress, loaders.front());
    const ArchiveNames names = NamesOf(compress, options.CodePage);
    const std::int32_t count = compress.GetFileCount();
    std::vector<TlzhFileStats> members;
    members.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) members.push_back(compress.GetFileStats(i));
    // Most files that are no archive read as one without members.
    if (count == 0) Print(stderr, "qarv: warning: {} holds no members\n", compress.CompressedFile());
    const Totals totals = SumUp(members);
    const MediumOptions medium = ReadMediumOptions(compress.Headers());
    if (options.Json)
        PrintJson(compress.CompressedFile(), members, totals, names, medium, loaders);
    else
        PrintTable(members, totals, names, medium, loaders);
}

}  // namespace

void RegisterListCommand(CLI::App& app) {
    // The options bind to fields of this object, and the callback runs after this function has
    // returned. The callback's copy of the shared pointer keeps the fields alive until then.
    auto options = std::make_shared<ListOptions>();
    auto* cmd = app.add_subcommand("list", "List the members of an archive");
    cmd->add_option("ARCHIVE", options->Archive, "the archive (any volume's name; volume 1 is read)")->required();
    cmd->add_flag("--json", options->Json, "print one JSON object: the totals and a Members array (UTF-8)");
    AddCodePageOption(*cmd, options->CodePage);
    cmd->footer(
        "One row per member: its stored name, original and compressed size, the compressed size as a\n"
        "percentage of the original, the stored date (local time), the stored version, the first and last\n"
        "volume holding its data, and CRC when it carries an integrity tag; then the totals.");
    cmd->callback([options] { RunList(*options); });
}

}  // namespace qarv::tool
