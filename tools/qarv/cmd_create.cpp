// qarv create: builds an archive from files and folders, the installer first.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/QarvArchiveWriter.hpp"
#include "commands.hpp"
#include "util/paths.hpp"
#include "util/strings.hpp"

namespace qarv::tool {
namespace {

namespace fs = std::filesystem;

struct CreateOptions {
    std::string Output;
    std::string VolumeSize;
    std::string Installer;
    std::string FileVersion;
    std::vector<std::string> Paths;
};

struct Candidate {
    fs::path Source;
    std::string StoredName;
};

// Plain bytes, or a number with K, M or G (binary multiples): 1440K, 650M.
std::int64_t ParseVolumeSize(const std::string& text) {
    const auto bad = [&] { return CLI::ValidationError("--volume-size", "not a size: " + text + " (use e.g. 1440K, 650M)"); };
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 12) throw bad();
    const std::int64_t value = std::stoll(text.substr(0, digits));
    const std::string suffix = text.substr(digits);
    int shift = 0;
    if (suffix == "K" || suffix == "k") shift = 10;
    else if (suffix == "M" || suffix == "m") shift = 20;
    else if (suffix == "G" || suffix == "g") shift = 30;
    else if (!suffix.empty()) throw bad();
    if (value > (std::numeric_limits<std::int64_t>::max() >> shift)) throw bad();
    if (value == 0) throw bad();
    return value << shift;
}

// A folder's files, in name order at every level, stored relative to the folder with '\' between parts.
void Walk(const fs::path& dir, const std::string& prefix, std::vector<Candidate>& out) {
    std::vector<fs::directory_entry> entries(fs::directory_iterator(dir), fs::directory_iterator{});
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
    for (const auto& entry : entries) {
        const std::string name = prefix + entry.path().filename().string();
        // A link to a folder is not followed: it could lead back into the tree.
        if (!entry.is_symlink() && entry.is_directory()) {
            Walk(entry.path(), name + "\\", out);
        } else if (entry.is_regular_file()) {
            out.push_back({entry.path(), name});
        } else {
            fmt::print(stderr, "qarv: skipping {}: not a regular file\n", entry.path().string());
        }
    }
}

// A file named like a volume of the archive being written, in its folder:
// left out, or an earlier run's archive would be packed into the new one.
bool IsOutputVolume(const fs::path& file, const fs::path& volume1) {
    const std::string stem = volume1.stem().string() + ".";
    const std::string name = file.filename().string();
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return false;
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::error_code ec;
    const fs::path outDir = volume1.parent_path().empty() ? fs::path(".") : volume1.parent_path();
    const fs::path fileDir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    return fs::equivalent(outDir, fileDir, ec);
}

std::vector<Candidate> CollectMembers(const CreateOptions& options, const fs::path& volume1) {
    std::vector<Candidate> found;
    if (!options.Installer.empty()) {
        const fs::path installer(options.Installer);
        if (!fs::is_regular_file(installer)) throw ToolError("cannot find the installer " + options.Installer);
        found.push_back({installer, installer.filename().string()});
    }
    for (const std::string& path : options.Paths) {
        const fs::path source(path);
        if (fs::is_directory(source)) {
            Walk(source, {}, found);
        } else if (fs::is_regular_file(source)) {
            found.push_back({source, source.filename().string()});
        } else {
            throw ToolError("cannot find " + path);
        }
    }

    // The same file given twice (the installer inside a folder given too) goes in once, where first met.
    std::vector<Candidate> members;
    std::vector<fs::path> seen;
    for (Candidate& candidate : found) {
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(candidate.Source, ec);
        if (std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
        if (IsOutputVolume(candidate.Source, volume1)) {
            fmt::print(stderr, "qarv: skipping {}: a volume of the archive being written\n", candidate.Source.string());
            continue;
        }
        seen.push_back(canonical);
        members.push_back(std::move(candidate));
    }
    return members;
}

// Extraction keeps only the last part of each name, letter case aside:
// members that share it overwrite one another.
void WarnAboutSharedTargets(const std::vector<Candidate>& members) {
    std::map<std::string, std::string> firstByTarget;
    for (const Candidate& member : members) {
        const std::string target = MemberFileName(member.StoredName);
        const auto [it, inserted] = firstByTarget.emplace(FoldName(target), member.StoredName);
        if (!inserted)
            fmt::print(stderr, "qarv: warning: {} and {} both extract as {}\n", it->second, member.StoredName, target);
    }
}

void RunCreate(const CreateOptions& options) {
    QarvArchiveWriter writer;
    if (!options.VolumeSize.empty()) writer.SetVolumeSize(ParseVolumeSize(options.VolumeSize));
    const fs::path volume1(ChangeFileExt(options.Output, ".1"));
    const std::vector<Candidate> members = CollectMembers(options, volume1);
    if (members.empty()) throw ToolError("nothing to archive");
    WarnAboutSharedTargets(members);
    for (const Candidate& member : members) writer.AddFile(member.Source.string(), member.StoredName, options.FileVersion);

    writer.OnMemberWritten = [](const TFileHeaderRec& rec) {
        fmt::print("  {}  {} -> {}\n", rec.FileName(), rec.OriginalSize(), rec.CompressedSize());
    };
    const TArchiveWriteResult result = writer.Write(options.Output);
    fmt::print("{} members in {} volume{}: {}", result.Records.size(), result.VolumePaths.size(),
               result.VolumePaths.size() == 1 ? "" : "s", result.VolumePaths.front());
    if (result.VolumePaths.size() > 1) fmt::print(" .. {}", result.VolumePaths.back());
    fmt::print("\n");
}

}  // namespace

void RegisterCreateCommand(CLI::App& app) {
    auto options = std::make_shared<CreateOptions>();
    auto* cmd = app.add_subcommand("create", "Create an archive (name.1, name.2, ...) from files and folders");
    cmd->add_option("-o,--output", options->Output, "volume 1 of the archive, e.g. setup.1")->required();
    cmd->add_option("--volume-size", options->VolumeSize, "largest size of a volume: bytes, or with K, M, G (1440K, 650M)");
    cmd->add_option("--installer", options->Installer, "the file stored first, which the loader starts");
    cmd->add_option("--file-version", options->FileVersion, "version text stored with every member");
    cmd->add_option("PATH", options->Paths,
                    "files (stored under their name) and folders (their files, stored relative to the folder)");
    cmd->callback([options] { RunCreate(*options); });
}

}  // namespace qarv::tool
