// qarv create: builds an archive from files and folders, the installer first.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "archive/format/archive_format.hpp"
#include "archive/writer/archive_output.hpp"
#include "archive/medium/loader_manifest.hpp"
#include "archive/component/medium_check.hpp"
#include "archive/writer/program_writer.hpp"
#include "archive/writer/EArchiveWriter.hpp"
#include "archive_text.hpp"
#include "commands.hpp"
#include "create_members.hpp"
#include "create_options.hpp"
#include "opened_archive.hpp"
#include "output.hpp"
#include "platform/ansi_text.hpp"
#include "platform/files.hpp"
#include "platform/output_lock.hpp"
#include "progress.hpp"
#include "sfx.hpp"
#include "system_paths.hpp"
#include "util/paths.hpp"
#include "util/strings.hpp"
#include "version/file_version_block.hpp"
#include "version/pe_version_reader.hpp"

namespace qarv::tool {
namespace {

namespace fs = std::filesystem;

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

// Held from here until the new files are in place: two runs on one output
// would otherwise both succeed over a mixed set of volumes.
void LockOutput(platform::OutputLock& lock, const std::string& firstFile) {
    const Outcome<platform::OutputLock::State> taken = lock.Acquire(LockFileName(firstFile));
    if (!taken) throw ToolError(fmt::format("cannot create {}: {}", LockFileName(firstFile), taken.Reason()));
    if (*taken == platform::OutputLock::State::Busy)
        throw ToolError(fmt::format("{}: another run is writing it now (it holds {}); try again when it has finished",
                                    firstFile, LockFileName(firstFile)));
}

// A folder that is not there is named as such, before the lock file beside
// the output would fail for it with a less telling reason.
void RefuseMissingOutputFolder(const std::string& firstFile) {
    const fs::path folder = PathOf(firstFile).parent_path();
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) return;
    throw ToolError(fmt::format("cannot write {}: the folder {} does not exist", Shown(firstFile),
                                Shown(SystemTextOf(folder))));
}

// The loader starts the first member: with a loader of known kind, a first
// member that is no program for its system would be refused only on the
// user's machine ("Bad EXE format"), so it is a usage error here. Plain
// volumes may go to either loader; a first member that is no program at all
// is worth a warning.
void CheckInstaller(const CreateOptions& options, const Candidate& installer, const ArchiveNames& names) {
    const InstallerKind kind = KindOfInstaller(installer);
    if (kind == InstallerKind::Unknown) return;
    const std::string shown = names.ToShown(installer.StoredName);
    if (options.LoaderImage.empty()) {
        if (kind == InstallerKind::Neither)
            Print(stderr, "qarv: warning: the first member, {}, is not a program, and the loader starts the first "
                          "member; --installer names the installer\n", shown);
        return;
    }
    const bool windows = IsWindowsImage(options.LoaderImage);
    if (kind == (windows ? InstallerKind::Windows : InstallerKind::Linux)) return;
    throw CLI::ValidationError(
        "--installer", fmt::format("the first member, {}, is not a {} program, and the loader {} would start it; "
                                   "--installer names the installer, which is stored first",
                                   shown, windows ? "Windows" : "Linux", options.LoaderPath));
}

// The program in front of a single-file setup's archive. A Windows setup
// shows the product's identity, not the loader's: the installer's version
// information unless another file's is given.
std::vector<std::uint8_t> ProgramImage(const CreateOptions& options, const Candidate& installer) {
    std::vector<std::uint8_t> version = options.VersionResource;
    if (version.empty() && !options.NoVersionInfo && IsWindowsImage(options.LoaderImage)) {
        const std::string installerPath = SystemTextOf(installer.Source);
        version = ReadPeVersionResource(installerPath);
        if (!version.empty() && !IsVersionResource(version)) {
            Print(stderr, "qarv: warning: the version information of {} cannot be read; the program keeps the "
                          "loader's\n", Shown(installerPath));
            version.clear();
        }
    }
    return WithProductIdentity(options.LoaderImage, options.LoaderPath, version, options.IconFile);
}

// The writer reports each member once it is in the archive: the bar moves by
// the original bytes done and names the member now being packed; within a
// member it follows the writer block by block.
void FollowProgress(QarvArchiveWriter& writer, ProgressBar& bar, const std::vector<Candidate>& members,
                    const ArchiveNames& names, bool quiet) {
    struct Progress {
        std::size_t Written = 0;
        std::int64_t BytesDone = 0;
    };
    auto progress = std::make_shared<Progress>();
    const std::int64_t totalBytes = writer.InputSize();
    const auto show = [&bar, &members, &names, progress, totalBytes] {
        const std::size_t next = std::min(progress->Written, members.size() - 1);
        bar.Update(progress->BytesDone, totalBytes,
                   fmt::format("{}/{} {}", next + 1, members.size(), names.ToShown(members[next].StoredName)));
    };
    writer.OnMemberWritten = [&bar, &names, progress, show, quiet](const TFileHeaderRec& rec) {
        ++progress->Written;
        if (!quiet)
            bar.Print(fmt::format("  {}  {} -> {}\n", names.ToShown(rec.FileName()), rec.OriginalSize(), rec.CompressedSize()));
        show();
    };
    writer.OnProgress = [progress, show](std::int64_t done, std::int64_t) {
        progress->BytesDone = done;
        show();
    };
    show();
}

// Where the loader bound to a medium goes: beside its volume 1.
std::string MediumLoaderPath(const ArchiveWriteResult& result, const CreateOptions& options) {
    return ExtractFilePath(result.VolumePaths.front()) + options.MediumLoaderName;
}

// The loader beside the volumes, carrying their sizes and block digests as
// they were just written.
void WriteMediumLoader(const ArchiveWriteResult& result, std::vector<std::uint8_t> image, const CreateOptions& options) {
    const std::string path = MediumLoaderPath(result, options);
    const Outcome<MeasuredMedium> measured = MeasureVolumes(result.VolumePaths);
    if (!measured) throw ToolError(measured.Reason());
    Outcome<LoaderWithManifest> bound = PlaceRecordWithBlockLists(image, measured->Manifest, measured->BlockLists);
    if (!bound) throw ToolError(fmt::format("cannot write {}: the loader {}: {}", path, options.LoaderPath, bound.Reason()));
    try {
        WriteProgramFile(path, std::move(bound->Image));
    } catch (const EArchiveWriter& e) {
        throw ToolError(e.what());
    }
}

void PrintSummary(const ArchiveWriteResult& result, const CreateOptions& options, bool sfx) {
    const std::string members = CountOf(static_cast<std::int64_t>(result.Records.size()), "member", "members");
    if (sfx) {
        Print("{} in {}\n", members, options.Output);
        return;
    }
    Print("{} in {}: {}", members, CountOf(static_cast<std::int64_t>(result.VolumePaths.size()), "volume", "volumes"),
          result.VolumePaths.front());
    if (result.VolumePaths.size() > 1) Print(" .. {}", result.VolumePaths.back());
    if (!options.MediumLoader.empty()) Print(", run by {}", MediumLoaderPath(result, options));
    Print("\n");
}

void RunCreate(const CreateOptions& options) {
    const ArchiveNames names(options.CodePage);
    QarvArchiveWriter writer;
    if (!options.VolumeSize.empty()) writer.SetVolumeSize(ParseVolumeSize(options.VolumeSize));
    writer.SetChecksums(!options.NoChecksums);
    writer.SetLatestDate(options.LatestDate);
    // Where names are converted, the code page goes with them, so that the
    // Linux loader and every later reader convert them back alike.
    writer.SetMediumOptions(
        {options.Wait, platform::SystemHasAnsiCodePage() ? 0 : names.CodePage(), options.KeepFolders});
    const bool sfx = !options.Sfx.empty();

    // The file the output begins with: the program, or volume 1.
    const std::string firstFile = sfx ? options.Output : VolumeName(options.Output, 1);
    int warnings = 0;  // files left out with a warning: the archive is made, the status is a failure
    // Every archive may reach Windows, except a Linux single-file setup.
    const NameSystems systems = sfx && !IsWindowsImage(options.LoaderImage) ? NameSystems::Linux : NameSystems::Windows;
    RefuseMissingOutputFolder(firstFile);
    const std::vector<Candidate> members = CollectMembers(options, PathOf(firstFile), names, systems, warnings);
    if (members.empty()) throw ToolError("nothing to archive");
    // Refused before anything is written: a medium the loader cannot run
    // as the user expects is found here, not on the user's machine.
    RefuseSharedTargets(members, names, options.KeepFolders);
    CheckInstaller(options, members.front(), names);
    platform::OutputLock lock;
    LockOutput(lock, firstFile);
    RemoveLeftovers(options.Output, sfx);
    if (sfx) writer.SetProgramImage(ProgramImage(options, members.front()));
    // The medium's loader is made before any volume, so that a loader that
    // cannot take the product's identity stops the run before it writes.
    std::vector<std::uint8_t> mediumLoader;
    if (!options.MediumLoader.empty()) mediumLoader = ProgramImage(options, members.front());
    for (const Candidate& member : members)
        writer.AddFile(SystemTextOf(member.Source), member.StoredName, MemberVersion(options, member, names));

    ProgressBar bar(!options.Quiet);
    FollowProgress(writer, bar, members, names, options.Quiet);
    const ArchiveWriteResult result = writer.Write(options.Output);
    bar.Clear();
    if (!mediumLoader.empty()) WriteMediumLoader(result, std::move(mediumLoader), options);
    if (!options.Quiet) PrintSummary(result, options, sfx);
    if (warnings > 0) throw FailuresReported();
}

}  // namespace

void RegisterCreateCommand(CLI::App& app) {
    auto options = std::make_shared<CreateOptions>();
    CLI::App* cmd = app.add_subcommand("create", "Create an archive (name.1, name.2, ...) from files and folders");
    const GivenCreateOptions given = AddCreateOptions(*cmd, *options);
    cmd->callback([options, given] {
        CheckCreateOptions(*options, given);
        RunCreate(*options);
    });
}

}  // namespace qarv::tool
