// qarv list: the archive's directory as the loader reads it, as a table or as JSON.
#include <CLI/CLI.hpp>
#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archive/cmp_TQarvCompress.hpp"
#include "archive_open.hpp"
#include "archive_text.hpp"
#include "commands.hpp"
#include "platform/ansi_text.hpp"

namespace qarv::tool {
namespace {

struct ListOptions {
    std::string Archive;
    bool Json = false;
};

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
        totals.Volumes = std::max({totals.Volumes, static_cast<int>(s.Header.FirstVolume()),
                                   static_cast<int>(s.Header.LastVolume())});
    }
    return totals;
}

void PrintTable(const std::vector<TlzhFileStats>& members, const Totals& totals) {
    std::size_t nameWidth = 4;
    for (const TlzhFileStats& s : members) nameWidth = std::max(nameWidth, s.FileName.size());
    fmt::print("{:<{}}  {:>11}  {:>11}  {:>5}  {:<19}  {:<22}  {:<7}  {}\n", "Name", nameWidth, "Original",
               "Compressed", "Ratio", "Date", "Version", "Volumes", "Check");
    for (const TlzhFileStats& s : members) {
        fmt::print("{:<{}}  {:>11}  {:>11}  {:>4}%  {:<19}  {:<22}  {:<7}  {}\n", s.FileName, nameWidth,
                   s.OriginalSize, s.CompressedSize, s.FileRatio, FormatDate(s.Header.FileDate()),
                   s.Header.FileVersion(), fmt::format("{}-{}", s.Header.FirstVolume(), s.Header.LastVolume()),
                   s.Header.HasIntegrityTag() ? "CRC" : "-");
    }
    fmt::print("{:<{}}  {:>11}  {:>11}  {:>4}%  in {}\n",
               CountOf(static_cast<std::int64_t>(members.size()), "file", "files"), nameWidth, totals.Original,
               totals.Compressed, RatioPercent(totals.Compressed, totals.Original),
               CountOf(totals.Volumes, "volume", "volumes"));
}

// Keyed by the names the statistics record and the directory use. Names and
// versions are converted from the archive's code page to UTF-8.
void PrintJson(const std::string& archive, const std::vector<TlzhFileStats>& members, const Totals& totals) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TlzhFileStats& s : members) {
        list.push_back({
            {"FileName", platform::AnsiToUtf8(s.FileName)},
            {"OriginalSize", s.OriginalSize},
            {"CompressedSize", s.CompressedSize},
            {"FileRatio", s.FileRatio},
            {"FileDate", FormatDate(s.Header.FileDate())},
            {"FileVersion", platform::AnsiToUtf8(s.Header.FileVersion())},
            {"FirstVolume", s.Header.FirstVolume()},
            {"LastVolume", s.Header.LastVolume()},
            {"IntegrityTag", s.Header.HasIntegrityTag()},
        });
    }
    const nlohmann::ordered_json object = {
        {"Archive", platform::AnsiToUtf8(archive)},
        {"Volumes", totals.Volumes},
        {"FileCount", members.size()},
        {"TotalOriginal", totals.Original},
        {"TotalCompressed", totals.Compressed},
        {"TotalRatio", RatioPercent(totals.Compressed, totals.Original)},
        {"Members", list},
    };
    fmt::print("{}\n", object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

void RunList(const ListOptions& options) {
    TQarvCompress compress;
    OpenArchive(compress, options.Archive);
    const std::int32_t count = compress.GetFileCount();
    std::vector<TlzhFileStats> members;
    members.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) members.push_back(compress.GetFileStats(i));
    const Totals totals = SumUp(members);
    if (options.Json)
        PrintJson(compress.CompressedFile(), members, totals);
    else
        PrintTable(members, totals);
}

}  // namespace

void RegisterListCommand(CLI::App& app) {
    auto options = std::make_shared<ListOptions>();
    auto* cmd = app.add_subcommand("list", "List the members of an archive");
    cmd->add_option("ARCHIVE", options->Archive, "the archive (any volume's name; volume 1 is read)")->required();
    cmd->add_flag("--json", options->Json, "print one JSON object: the totals and a Members array");
    cmd->footer(
        "One row per member: its stored name, original and compressed size, the compressed size as a\n"
        "percentage of the original, the stored date (local time), the stored version, the first and last\n"
        "volume holding its data, and CRC when it carries an integrity tag; then the totals.");
    cmd->callback([options] { RunList(*options); });
}

}  // namespace qarv::tool
