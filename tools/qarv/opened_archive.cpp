#include "opened_archive.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <filesystem>

#include "archive/format/archive_format.hpp"
#include "archive/component/archive_open.hpp"
#include "archive/medium/medium_mismatch.hpp"
#include "archive_text.hpp"
#include "commands.hpp"
#include "platform/TFileStream.hpp"
#include "platform/files.hpp"
#include "util/paths.hpp"
#include "system_paths.hpp"

namespace qarv::tool {

ArchiveNames NamesOf(TQarvCompress& compress, int codePage) {
    ArchiveNames names(codePage);
    // A page given by the user needs nothing from the medium, so the headers are read here only
    // for the default, and only once.
    if (codePage == kCodePageAsRecorded) {
        if (!compress.HeadersLoaded()) compress.ReadHeaders();
        names = ArchiveNames::ForMedium(compress.Headers());
    }
    compress.SetNames(names);  // its messages quote names as the output shows them
    return names;
}

void AddCodePageOption(CLI::App& command, int& codePage) {
    std::string known;
    for (const int page : SupportedCodePages()) known += (known.empty() ? "" : ", ") + std::to_string(page);
    command
        .add_option("--codepage", codePage,
                    fmt::format("ANSI code page of the stored names: {} (default: the one the archive records, "
                                "else {}); on Windows names are the system's own and this is not used",
                                known, kDefaultCodePage))
        ->type_name("N")
        ->check(CLI::Validator(
            [known](std::string& text) -> std::string {
                // Stays 0 when stoi throws, for text without digits or a number too large for int.
                // Trailing text counts as a failure too: "1252x" parses as 1252 but uses 4 of 5
                // characters, so page goes back to 0.
                int page = 0;
                try {
                    std::size_t used = 0;
                    page = std::stoi(text, &used);
                    if (used != text.size()) page = 0;
                } catch (const std::exception&) {
                }
                // CLI11 takes an empty string as accepted and other text as the error to show.
                return IsSupportedCodePage(page) ? std::string()
                                                 : fmt::format("unknown code page {} (known: {})", text, known);
            },
            "N"));
}

void OpenNamedArchive(TQarvCompress& archive, const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(PathOf(path), ec))
        throw ToolError(fmt::format("{}: is a folder, not an archive (name its volume, e.g. setup.1)", path));
    ArchiveOpening opening{};
    try {
        opening = OpenArchive(archive, path);
    } catch (const platform::EFReadError& e) {
        throw ToolError(fmt::format("{}: {}", path, e.Reason));
    }
    switch (opening) {
        case ArchiveOpening::Volume: return;
        case ArchiveOpening::Embedded:
            // Its directory is its first block read through the check: a
            // program damaged there is named as one damaged anywhere else.
            try {
                archive.ReadHeaders();
            } catch (const EMediumMismatch&) {
                throw ToolError(fmt::format("{}: {}", path, kDamagedSetupProgram));
            }
            return;
        case ArchiveOpening::DamagedProgram: throw ToolError(fmt::format("{}: {}", path, kDamagedSetupProgram));
        case ArchiveOpening::NotAnArchive: break;
    }
    // The system's reason when volume 1 cannot be opened at all; a file
    // named by another extension than a volume's is judged by itself.
    const std::string volume1 = VolumeName(path, 1);
    const bool namesAVolume = VolumeNumber(ExtractFileName(path)).has_value();
    const std::string opened = namesAVolume || platform::FileExists(volume1) ? volume1 : path;
    try {
        const platform::TFileStream file(opened, platform::FileMode::OpenReadShared);
    } catch (const platform::EFOpenError& e) {
        if (opened == path) throw ToolError(fmt::format("{}: {}", path, e.Reason));
        throw ToolError(fmt::format("{}: cannot open its volume 1, {}: {}", path, opened, e.Reason));
    }
    throw ToolError(fmt::format("{}: not an archive", path));
}

}  // namespace qarv::tool
