// qarv list / qarv extract: the archive read through TQarvCompress, as the loader reads it.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/cmp_TQarvCompress.hpp"
#include "commands.hpp"
#include "util/dates.hpp"

namespace qarv::tool {
namespace {

// A file date in the local time it was stored in.
std::string FormatDate(double fileDate) {
    // Zero padding keeps the text at 19 characters for a four-digit year, as in 2024-03-07
    // 09:05:02, which is the width the list gives its Date column.
    const DateParts p = DecodeDateTime(fileDate);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
}

// Works in two passes: the first collects the statistics and finds the longest name, the second
// prints the rows and adds up the sizes. The heading needs the final name width, so no row can be
// printed during the first pass.
void RunList(const std::string& archive) {
    TQarvCompress compress;
    compress.SetCompressedFile(archive);
    const std::int32_t count = compress.GetFileCount();
    std::vector<TlzhFileStats> entries;
    // The length of the heading "Name", the least the column can shrink to.
    std::size_t nameWidth = 4;
    for (std::int32_t i = 0; i < count; ++i) {
        entries.push_back(compress.GetFileStats(i));
        nameWidth = std::max(nameWidth, entries.back().FileName.size());
    }
    fmt::print("{:<{}}  {:>11}  {:>11}  {:>5}  {:<19}  {:<22}  {}\n", "Name", nameWidth, "Original", "Compressed",
               "Ratio", "Date", "Version", "Volumes");
    std::int64_t totalOriginal = 0, totalCompressed = 0;
    for (const TlzhFileStats& s : entries) {
        fmt::print("{:<{}}  {:>11}  {:>11}  {:>4}%  {:<19}  {:<22}  {}-{}\n", s.FileName, nameWidth, s.OriginalSize,
                   s.CompressedSize, s.FileRatio, FormatDate(s.Header.FileDate()), s.Header.FileVersion(),
                   s.Header.FirstVolume(), s.Header.LastVolume());
        totalOriginal += s.OriginalSize;
        totalCompressed += s.CompressedSize;
    }
    // Summed here in 64 bits: the record's own totals are 32-bit.
    const std::int64_t ratio = totalOriginal > 0 ? (totalCompressed * 100 + totalOriginal / 2) / totalOriginal : 0;
    // The ratio is rounded to the nearest whole percent by adding half the divisor before
    // dividing: 2 bytes of 3 give (200 + 1) / 3 = 67, where plain division would give 66. When the
    // originals add up to zero it is 0, which avoids a division by zero.
    fmt::print("{:<{}}  {:>11}  {:>11}  {:>4}%\n", fmt::format("{} file{}", count, count == 1 ? "" : "s"), nameWidth,
               totalOriginal, totalCompressed, ratio);
}

// An empty Names stands for the whole archive; RunExtract fills in the list itself.
struct ExtractOptions {
    std::string Archive;
    std::string Directory;
    TOverwriteType Overwrite = owAlways;
    std::vector<std::string> Names;
};

void RunExtract(const ExtractOptions& options) {
    TQarvCompress compress;
    compress.SetCompressedFile(options.Archive);
    std::vector<std::string> names = options.Names;
    if (names.empty()) {
        const std::int32_t count = compress.GetFileCount();
        // The names come straight from the directory, in its order, so a name that two members
        // share is put in the list twice.
        for (std::int32_t i = 0; i < count; ++i) names.push_back(compress.GetFileStats(i).FileName);
    }
    compress.ExtractDirectory = options.Directory;
    compress.Overwrite = options.Overwrite;
    compress.SetFilesToProcess(names);
    // The folder, the overwrite rule, the list and this event are all set before Extract, which
    // takes no arguments and works from what the object holds.
    compress.OnAfterExtracting = [](TQarvCompress&, const TlzhFileStats& stats) { fmt::print("  {}\n", stats.FileName); };
    compress.Extract();
}

}  // namespace

void RegisterReadCommands(CLI::App& app) {
    // Held by shared pointer because the option writes to the string during parsing and the
    // callback reads it later, when this function's locals are gone.
    auto archive = std::make_shared<std::string>();
    auto* list = app.add_subcommand("list", "List the members of an archive");
    list->add_option("ARCHIVE", *archive, "the archive (any volume's name; volume 1 is read)")->required();
    list->callback([archive] { RunList(*archive); });

    auto options = std::make_shared<ExtractOptions>();
    auto* extract = app.add_subcommand("extract", "Extract members of an archive into one folder");
    extract->add_option("ARCHIVE", options->Archive, "the archive (any volume's name)")->required();
    extract->add_option("-d,--directory", options->Directory, "target folder (created when missing); default: here");
    const std::map<std::string, TOverwriteType> policies{{"always", owAlways},   {"never", owNever},
                                                         {"date", owDate},       {"version", owVersion},
                                                         {"versiondate", owVersionDate}};
    // The transformer swaps the word for its enumerator's value without regard to case, so
    // VersionDate selects owVersionDate. A word outside the map is refused as a usage error before
    // RunExtract starts.
    extract->add_option("--overwrite", options->Overwrite, "when an existing file is replaced (default: always)")
        ->transform(CLI::CheckedTransformer(policies, CLI::ignore_case));
    // Bound to a vector, so it takes several names; when none is given the vector stays empty.
    extract->add_option("NAME", options->Names, "members to extract (default: all)");
    extract->callback([options] { RunExtract(*options); });
}

}  // namespace qarv::tool
