// qarv create: builds an archive from files and folders, the installer first.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive/QarvArchiveWriter.hpp"
#include "archive/archive_format.hpp"
#include "archive/volume_set_writer.hpp"
#include "platform/ansi_text.hpp"
#include "output.hpp"
#include "version/file_version_block.hpp"
#include "version/pe_version_reader.hpp"
#include "platform/output_lock.hpp"
#include "opened_archive.hpp"
#include "archive_text.hpp"
#include "commands.hpp"
#include "progress.hpp"
#include "sfx.hpp"
#include "system_paths.hpp"
#include "platform/files.hpp"
#include "util/paths.hpp"
#include "util/strings.hpp"

namespace qarv::tool {
namespace {

namespace fs = std::filesystem;

// Where each member's stored version comes from.
enum class VersionSource { Resource, Given, None };

struct CreateOptions {
    std::string Output;
    std::string VolumeSize;
    std::string Installer;
    VersionSource Versions = VersionSource::Resource;
    std::string FileVersion;  // for VersionSource::Given
    bool NoFileVersion = false;
    bool Checksums = false;  // given for clarity only: checksums are the default
    bool NoChecksums = false;
    bool Quiet = false;
    int CodePage = kDefaultCodePage;
    bool Wait = false;
    std::string Sfx;  // a loader name or path: one self-extracting program
    std::string LoaderPath;
    std::vector<std::uint8_t> LoaderImage;  // what goes in front of the archive with --sfx
    // The product's identity in a Windows loader: by default the installer's version information.
    std::string VersionInfo;  // --version-info FILE
    bool NoVersionInfo = false;
    std::string Icon;
    std::vector<std::uint8_t> VersionResource;  // read from --version-info FILE
    std::vector<std::uint8_t> IconFile;
    std::optional<double> LatestDate;       // SOURCE_DATE_EPOCH as a file date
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
    if (value > (kMaxArchiveVolumeSize >> shift))
        throw CLI::ValidationError("--volume-size", fmt::format("{} is too large: a volume holds at most {} bytes", text,
                                                                kMaxArchiveVolumeSize));
    return value << shift;
}

// -o names volume 1, and the archive is written as NAME.1, NAME.2, ...
// whatever NAME's extension: another one than a volume number (setup.exe,
// media.zip, v2.0) means the user wanted another kind of file and would find
// NAME.1 written beside it, over an archive that may be there.
void CheckVolumeName(const std::string& output) {
    const std::string name = ExtractFileName(output);
    if (name.find('.') == std::string::npos) return;
    const std::optional<int> number = VolumeNumber(name);
    if (number && *number >= 1 && *number <= kMaxArchiveVolumes) return;
    throw CLI::ValidationError(
        "--output", fmt::format("{} is not a volume name: -o names volume 1 of the archive (NAME or NAME.1, written as "
                                "NAME.1, NAME.2, ...); for one self-extracting program give --sfx LOADER",
                                output));
}

// The text --file-version stores, as the archive holds it: in the code page, and short enough.
void CheckGivenVersion(const std::string& version, int codePage) {
    const std::optional<std::string> stored = ArchiveNames(codePage).ToStored(version);
    if (!stored)
        throw CLI::ValidationError("--file-version", fmt::format("code page {} has no character for part of {}",
                                                                 codePage, version));
    if (stored->size() > kMaxVersionLength)
        throw CLI::ValidationError("--file-version", fmt::format("{} is {} characters long; at most {} fit", version,
                                                                 stored->size(), kMaxVersionLength));
}

// SOURCE_DATE_EPOCH, the reproducible-builds convention: no stored date is
// later than it, so touched sources give the same bytes. A value that is not
// a count of seconds is refused, as the convention asks, not ignored.
std::optional<double> SourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0') return std::nullopt;
    const std::string value(text);
    const auto bad = [&] {
        return CLI::ValidationError("SOURCE_DATE_EPOCH", "not a number of seconds since 1970: " + value);
    };
    if (value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos) throw bad();
    const std::optional<double> date = platform::FileDateOfUnixTime(std::stoll(value));
    if (!date) throw bad();
    return date;
}

// Why a symbolic link cannot be followed to a file, for a warning that names it.
std::string BrokenLinkReason(const std::error_code& error) {
    if (error == std::errc::too_many_symbolic_link_levels) return "a loop of symbolic links";
    if (error == std::errc::no_such_file_or_directory) return "a symbolic link to nothing";
    return "a symbolic link that cannot be followed: " + error.message();
}

// A folder's files, in name order at every level, stored relative to the
// folder with '\' between parts. A link to a file is stored as that file
// under the link's name, as zip does; a link that leads nowhere is named in
// a warning and counted in `warnings`, never passed over in silence.
void Walk(const fs::path& dir, const std::string& prefix, std::vector<Candidate>& out, int& warnings) {
    std::vector<fs::directory_entry> entries(fs::directory_iterator(dir), fs::directory_iterator{});
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return SystemTextOf(a.path().filename()) < SystemTextOf(b.path().filename()); });
    for (const auto& entry : entries) {
        const std::string name = prefix + SystemTextOf(entry.path().filename());
        std::error_code error;
        const bool link = entry.is_symlink(error);
        const fs::file_status target = fs::status(entry.path(), error);
        if (link && error) {
            Print(stderr, "qarv: warning: skipping {}: {}\n", SystemTextOf(entry.path()), BrokenLinkReason(error));
            ++warnings;
        } else if (!link && fs::is_directory(target)) {
            // A link to a folder is not followed: it could lead back into the tree.
            Walk(entry.path(), name + "\\", out, warnings);
        } else if (fs::is_regular_file(target)) {
            out.push_back({entry.path(), name});
        } else {
            Print(stderr, "qarv: skipping {}: not a regular file\n", SystemTextOf(entry.path()));
        }
    }
}

// The lock file that keeps a second run off an output whose first file is `firstFile`.
std::string LockFileName(const std::string& firstFile) { return firstFile + ".lock"; }

// A file named like a volume of the archive being written, or its lock
// file, in its folder: left out, or an earlier run's archive would be
// packed into the new one.
bool IsOutputVolume(const fs::path& file, const fs::path& volume1) {
    const std::string name = SystemTextOf(file.filename());
    const bool lock = name == LockFileName(SystemTextOf(volume1.filename()));
    if (!lock && (!VolumeNumber(name) || VolumeName(name, 1) != SystemTextOf(volume1.filename()))) return false;
    std::error_code ec;
    const fs::path outDir = volume1.parent_path().empty() ? fs::path(".") : volume1.parent_path();
    const fs::path fileDir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    return fs::equivalent(outDir, fileDir, ec);
}

// A file's path with its folder's links and "." or ".." resolved, for
// telling the same path given twice. The file's own name is kept: a link is
// a member of its own, even when it leads to a file stored too (a shared
// library's links beside it). Resolving a whole path costs a dozen system
// calls; the files of one folder share its resolved form, so each folder is
// resolved once.
class ResolvedPaths {
public:
    std::string Of(const fs::path& file) {
        std::error_code ec;
        const auto [folder, added] = FFolders.try_emplace(file.parent_path().string());
        if (added) folder->second = fs::weakly_canonical(file.has_parent_path() ? file.parent_path() : fs::path("."), ec);
        return (folder->second / file.filename()).string();
    }

private:
    std::unordered_map<std::string, fs::path> FFolders;
};

// Why a name cannot be stored, in create's words; the writer has its own
// for a blank or overlong name.
std::string NameFaultText(StoredNameFault fault, NameSystems systems) {
    switch (fault) {
        case StoredNameFault::None:
        case StoredNameFault::Blank:
        case StoredNameFault::TooLong: return {};
        case StoredNameFault::LookupEnd: return fmt::format("a member name cannot hold '{}'", kLookupNameEnd);
        case StoredNameFault::Separator:
            return fmt::format("a file or folder name cannot hold '{}': it separates the folders of a stored name",
                               kStoredNameSeparator);
        case StoredNameFault::ForbiddenCharacter:
            if (systems == NameSystems::Linux) return "a file name cannot hold '/'";
            return fmt::format("Windows cannot create a name that holds any of {}", kWindowsForbiddenCharacters);
        case StoredNameFault::ControlCharacter: return "Windows cannot create a name that holds a control character";
        case StoredNameFault::DeviceName:
            return "Windows reserves that name for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9), with or without "
                   "an extension";
        case StoredNameFault::TrailingDotOrSpace: return "Windows cannot create a name that ends in a dot or a space";
    }
    return {};
}

// A file or folder name of this system that holds the stored names'
// separator would come out under another name: it is found by matching the
// source's path, from its end, part by part against the name it is stored under.
std::optional<std::string> PartHoldingSeparator(const Candidate& candidate) {
    std::size_t parts = 1;
    for (const char c : candidate.StoredName) parts += c == kStoredNameSeparator ? 1 : 0;
    fs::path path = candidate.Source;
    for (; parts > 0 && path.has_filename(); --parts, path = path.parent_path()) {
        std::string part = SystemTextOf(path.filename());
        if (CheckNamePart(part, NameSystems::FormatOnly) == StoredNameFault::Separator) return part;
    }
    return std::nullopt;
}

std::vector<Candidate> CollectMembers(const CreateOptions& options, const fs::path& volume1, const ArchiveNames& names,
                                      NameSystems systems, int& warnings) {
    std::vector<Candidate> found;
    if (!options.Installer.empty()) {
        const fs::path installer = PathOf(options.Installer);
        if (!fs::is_regular_file(installer)) throw ToolError("cannot find the installer " + options.Installer);
        found.push_back({installer, SystemTextOf(installer.filename())});
    }
    for (const std::string& path : options.Paths) {
        const fs::path source = PathOf(path);
        std::error_code error;
        const fs::file_status status = fs::status(source, error);
        if (fs::is_directory(status)) {
            Walk(source, {}, found, warnings);
        } else if (fs::is_regular_file(status)) {
            found.push_back({source, SystemTextOf(source.filename())});
        } else if (std::error_code linkError; fs::is_symlink(fs::symlink_status(source, linkError))) {
            throw ToolError(fmt::format("cannot store {}: {}", path, BrokenLinkReason(error)));
        } else {
            throw ToolError("cannot find " + path);
        }
    }

    // The same path given twice (the installer inside a folder given too) goes in once, where first met.
    std::vector<Candidate> members;
    std::unordered_set<std::string> seen;
    ResolvedPaths resolved;
    for (Candidate& candidate : found) {
        const std::string canonical = resolved.Of(candidate.Source);
        if (seen.contains(canonical)) continue;
        if (IsOutputVolume(candidate.Source, volume1)) {
            Print(stderr, "qarv: skipping {}: a volume of the archive being written\n", SystemTextOf(candidate.Source));
            continue;
        }
        if (const std::optional<std::string> part = PartHoldingSeparator(candidate))
            throw ToolError(fmt::format("cannot store {}: {}", Shown(*part),
                                        NameFaultText(StoredNameFault::Separator, systems)));
        // Names are stored in the archive's ANSI code page, whatever this system uses.
        const std::optional<std::string> stored = names.ToStored(candidate.StoredName);
        if (!stored)
            throw ToolError(fmt::format("cannot store {}: code page {} has no character for part of the name",
                                        candidate.StoredName, names.CodePage()));
        candidate.StoredName = *stored;
        // Refused here, naming the file as given, rather than by the writer
        // or on the user's machine: the loader would stop on a member that
        // no lookup can find, or that the system cannot create. The writer's
        // own words cover a blank or overlong name.
        const std::string why = NameFaultText(CheckStoredName(candidate.StoredName, systems), systems);
        if (!why.empty())
            throw ToolError(fmt::format("cannot store {}: {}", names.ToShown(candidate.StoredName), why));
        seen.insert(canonical);
        members.push_back(std::move(candidate));
    }
    return members;
}

// The version text stored with a member: the file's own fixed file version
// (what the version overwrite rules compare it with on the target), the
// text given for all, or none.
std::string MemberVersion(const CreateOptions& options, const Candidate& member, const ArchiveNames& names) {
    switch (options.Versions) {
        case VersionSource::Given: {
            const std::optional<std::string> stored = names.ToStored(options.FileVersion);
            if (!stored)
                throw ToolError(fmt::format("cannot store the version {}: code page {} has no character for part of it",
                                            options.FileVersion, names.CodePage()));
            return *stored;
        }
        case VersionSource::None: return {};
        case VersionSource::Resource: break;
    }
    std::string version = FixedFileVersion(SystemTextOf(member.Source));
    if (version.size() > kMaxVersionLength) {
        Print(stderr, "qarv: warning: {}: its file version {} is longer than {} characters; stored without one\n",
                   names.ToShown(member.StoredName), version, kMaxVersionLength);
        version.clear();
    }
    return version;
}

// Extraction keeps only the last part of each name, letter case aside:
// members that share it overwrite one another.
void WarnAboutSharedTargets(const std::vector<Candidate>& members, const ArchiveNames& names) {
    std::map<std::string, std::string> firstByTarget;
    for (const Candidate& member : members) {
        const std::string target = MemberFileName(member.StoredName);
        const auto [it, inserted] = firstByTarget.emplace(FoldName(target), member.StoredName);
        if (!inserted)
            Print(stderr, "qarv: warning: {} and {} both extract as {}\n", names.ToShown(it->second),
                       names.ToShown(member.StoredName), names.ToShown(target));
    }
}

// What an earlier run on the same output left when it was killed before it
// could tidy up (an interrupt removes it; SIGKILL or a power loss cannot):
// removed under the lock, each named. An earlier volume moved aside whose
// own name is empty may be the only copy of it: kept, and named.
void RemoveLeftovers(const std::string& output, bool sfx) {
    for (const WriterLeftover& leftover : FindLeftovers(output, sfx)) {
        if (leftover.MayBeOnlyCopy)
            Print(stderr, "qarv: warning: kept {}, left by an earlier run that was stopped: it may be the only copy of {}\n",
                  Shown(leftover.Path), Shown(leftover.Target));
        else if (platform::RemoveFile(leftover.Path))
            Print(stderr, "qarv: removed {}, left by an earlier run that was stopped\n", Shown(leftover.Path));
    }
}

void RunCreate(const CreateOptions& options) {
    const ArchiveNames names(options.CodePage);
    QarvArchiveWriter writer;
    if (!options.VolumeSize.empty()) writer.SetVolumeSize(ParseVolumeSize(options.VolumeSize));
    writer.SetChecksums(!options.NoChecksums);
    writer.SetLatestDate(options.LatestDate);
    // Where names are converted, the code page goes with them, so that the
    // Linux loader and every later reader convert them back alike.
    writer.SetMediumOptions({options.Wait, platform::SystemHasAnsiCodePage() ? 0 : names.CodePage()});
    const bool sfx = !options.LoaderImage.empty();

    // The file the output begins with: the program, or volume 1.
    const std::string firstFile = sfx ? options.Output : VolumeName(options.Output, 1);
    const fs::path volume1 = PathOf(firstFile);
    int warnings = 0;  // files left out with a warning: the archive is made, the status is a failure
    // Every archive may reach Windows, except a Linux single-file setup.
    const NameSystems systems = sfx && !IsWindowsImage(options.LoaderImage) ? NameSystems::Linux : NameSystems::Windows;
    const std::vector<Candidate> members = CollectMembers(options, volume1, names, systems, warnings);
    if (members.empty()) throw ToolError("nothing to archive");
    // Held from here until the new files are in place: two runs on one
    // output would otherwise both succeed over a mixed set of volumes.
    platform::OutputLock lock;
    std::string reason;
    switch (lock.Acquire(LockFileName(firstFile), reason)) {
        case platform::OutputLock::Outcome::Held: break;
        case platform::OutputLock::Outcome::Busy:
            throw ToolError(fmt::format("{}: another run is writing it now (it holds {}); try again when it has finished",
                                        firstFile, LockFileName(firstFile)));
        case platform::OutputLock::Outcome::Failed:
            throw ToolError(fmt::format("cannot create {}: {}", LockFileName(firstFile), reason));
    }
    RemoveLeftovers(options.Output, sfx);
    WarnAboutSharedTargets(members, names);
    if (sfx) {
        // A Windows setup shows the product's identity, not the loader's:
        // the installer's version information unless another file's is given.
        std::vector<std::uint8_t> version = options.VersionResource;
        if (version.empty() && !options.NoVersionInfo && IsWindowsImage(options.LoaderImage)) {
            const std::string installer = SystemTextOf(members.front().Source);
            version = ReadPeVersionResource(installer);
            if (!version.empty() && !IsVersionResource(version)) {
                Print(stderr, "qarv: warning: the version information of {} cannot be read; the program keeps the "
                              "loader's\n", Shown(installer));
                version.clear();
            }
        }
        writer.SetProgramImage(WithProductIdentity(options.LoaderImage, options.LoaderPath, version, options.IconFile));
    }
    for (const Candidate& member : members)
        writer.AddFile(SystemTextOf(member.Source), member.StoredName, MemberVersion(options, member, names));
    const std::int64_t totalBytes = writer.InputSize();

    // The writer reports each member once it is in the archive: the bar
    // moves by the original bytes done and names the member now being packed.
    ProgressBar bar(!options.Quiet);
    std::size_t written = 0;
    std::int64_t bytesDone = 0;
    const auto showProgress = [&] {
        const std::string& next = members[std::min(written, members.size() - 1)].StoredName;
        bar.Update(bytesDone, totalBytes,
                   fmt::format("{}/{} {}", std::min(written + 1, members.size()), members.size(), names.ToShown(next)));
    };
    writer.OnMemberWritten = [&](const TFileHeaderRec& rec) {
        ++written;
        if (!options.Quiet)
            bar.Print(fmt::format("  {}  {} -> {}\n", names.ToShown(rec.FileName()), rec.OriginalSize(), rec.CompressedSize()));
        showProgress();
    };
    // Within a member the bar follows the writer block by block.
    writer.OnProgress = [&](std::int64_t done, std::int64_t) {
        bytesDone = done;
        showProgress();
    };
    showProgress();
    const ArchiveWriteResult result = writer.Write(options.Output);
    bar.Clear();
    if (!options.Quiet) {
        if (sfx) {
            Print("{} in {}\n", CountOf(static_cast<std::int64_t>(result.Records.size()), "member", "members"),
                       options.Output);
        } else {
            Print("{} in {}: {}", CountOf(static_cast<std::int64_t>(result.Records.size()), "member", "members"),
                       CountOf(static_cast<std::int64_t>(result.VolumePaths.size()), "volume", "volumes"),
                       result.VolumePaths.front());
            if (result.VolumePaths.size() > 1) Print(" .. {}", result.VolumePaths.back());
            Print("\n");
        }
    }
    if (warnings > 0) throw FailuresReported();
}

}  // namespace

void RegisterCreateCommand(CLI::App& app) {
    auto options = std::make_shared<CreateOptions>();
    auto* cmd = app.add_subcommand("create", "Create an archive (name.1, name.2, ...) from files and folders");
    cmd->add_option("-o,--output", options->Output,
                    "volume 1 of the archive, e.g. setup.1 (a NAME without .1 becomes NAME.1, NAME.2, ...)")
        ->required()
        ->type_name("FILE");
    auto* volumeSize = cmd->add_option("--volume-size", options->VolumeSize,
                    "largest size of a volume: bytes, or with K, M, G (1440K, 650M); default: one volume")
        ->type_name("SIZE");
    cmd->add_option("--installer", options->Installer, "the file stored first, which the loader starts")
        ->type_name("FILE");
    auto* fileVersion = cmd->add_option("--file-version", options->FileVersion,
                                        "version text stored with every member (at most 22 characters)");
    auto* noFileVersion = cmd->add_flag("--no-file-version", options->NoFileVersion, "store no version with any member");
    fileVersion->excludes(noFileVersion);
    auto* checksums = cmd->add_flag("--checksums", options->Checksums,
                                    "store a CRC-32 with each member, checked by test and extract (the default)");
    auto* noChecksums = cmd->add_flag("--no-checksums", options->NoChecksums, "store no CRC-32");
    checksums->excludes(noChecksums);
    cmd->add_flag("-q,--quiet", options->Quiet,
                  "print nothing but warnings and errors (no member lines, no summary, no progress bar)");
    AddCodePageOption(*cmd, options->CodePage);
    cmd->add_flag("--wait", options->Wait,
                  "the Windows loader waits for the installer, ends with its exit code and removes its "
                  "temporary folder (the Linux loader always does)");
    cmd->add_option("--sfx", options->Sfx,
                    "write one self-extracting program: this loader (windows, windows-i686, linux, or a path) "
                    "followed by the archive; -o names the program")
        ->type_name("LOADER");
    cmd->add_option("PATH", options->Paths,
                    "files (stored under their name) and folders (their files, stored relative to the folder)");
    cmd->footer(
        "By default each member stores the fixed file version of its version resource (none when it has none):\n"
        "the version the extract --overwrite version rules compare with an existing file's.\n"
        "With SOURCE_DATE_EPOCH set (seconds since 1970), no stored date is later than that moment:\n"
        "the same sources give the same bytes, touched or not.\n\n"
        "Example: qarv create -o media/setup.1 --volume-size 1440K --installer build/install.exe payload/");
    auto* versionInfo = cmd->add_option("--version-info", options->VersionInfo,
                                        "with --sfx: the Windows program shows this file's version information "
                                        "(default: the installer's)")
                            ->type_name("FILE");
    auto* noVersionInfo =
        cmd->add_flag("--no-version-info", options->NoVersionInfo, "with --sfx: keep the loader's own version information");
    versionInfo->excludes(noVersionInfo);
    auto* iconOption = cmd->add_option("--icon", options->Icon, "with --sfx: the Windows program's icon, every image of it")
                           ->type_name("FILE.ico");
    cmd->callback([options, fileVersion, volumeSize, versionInfo, iconOption] {
        // Every value is checked here, before a source is read: a bad one is
        // a usage error, never a failure found after minutes of packing.
        if (fileVersion->count() > 0) {
            options->Versions = VersionSource::Given;
            CheckGivenVersion(options->FileVersion, options->CodePage);
        } else if (options->NoFileVersion) {
            options->Versions = VersionSource::None;
        }
        // Volumes are files that are renamed into place; a pipe cannot hold them.
        if (options->Output == "-")
            throw CLI::ValidationError("--output", "an archive is written as files (NAME.1, NAME.2, ...), not to "
                                                   "standard output");
        if (options->Output.empty()) throw CLI::ValidationError("--output", "the name is empty");
        if (options->Sfx.empty()) CheckVolumeName(options->Output);
        if (volumeSize->count() > 0) ParseVolumeSize(options->VolumeSize);
        options->LatestDate = SourceDateEpoch();
        if (!options->Sfx.empty()) {
            options->LoaderPath = FindLoader(options->Sfx);
            options->LoaderImage = ReadLoaderImage(options->LoaderPath);
        }
        const bool identity = versionInfo->count() > 0 || options->NoVersionInfo || iconOption->count() > 0;
        if (identity && options->Sfx.empty())
            throw CLI::ValidationError("--sfx", "--version-info, --no-version-info and --icon change the loader: give --sfx");
        if ((versionInfo->count() > 0 || iconOption->count() > 0) && !IsWindowsImage(options->LoaderImage))
            throw CLI::ValidationError("--sfx", options->LoaderPath + " is no Windows loader: only a Windows program carries "
                                                                     "version information and an icon");
        if (versionInfo->count() > 0) options->VersionResource = ReadVersionInfoOption(options->VersionInfo);
        if (iconOption->count() > 0) options->IconFile = ReadIconOption(options->Icon);
        if (!options->Sfx.empty() && !options->VolumeSize.empty())
            throw CLI::ValidationError("--volume-size", "a self-extracting program holds one volume: not with --sfx");
        if (options->Paths.empty() && options->Installer.empty())
            throw CLI::ValidationError("PATH", "give the files or folders to archive (or at least --installer)");
        RunCreate(*options);
    });
}

}  // namespace qarv::tool
