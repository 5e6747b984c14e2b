#include "create_options.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cstdlib>
#include <limits>

#include "archive/format/archive_format.hpp"
#include "commands.hpp"
#include "opened_archive.hpp"
#include "platform/files.hpp"
#include "sfx.hpp"
#include "util/paths.hpp"
#include "util/strings.hpp"

namespace qarv::tool {

// Splits the text into leading digits and a one-letter suffix, and turns the suffix into a shift:
// 1440K gives 1440 and 10, so 1440 << 10 = 1474560 bytes. Signs, spaces, fractions and longer
// suffixes such as KB are refused, and so is zero.
std::int64_t ParseVolumeSize(const std::string& text) {
    const auto bad = [&] { return CLI::ValidationError("--volume-size", "not a size: " + text + " (use e.g. 1440K, 650M)"); };
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // Twelve digits stay far below the 64-bit limit, so std::stoll cannot throw out_of_range here.
    // Leading zeros count towards the twelve.
    if (digits == 0 || digits > 12) throw bad();
    const std::int64_t value = std::stoll(text.substr(0, digits));
    const std::string suffix = text.substr(digits);
    int shift = 0;
    if (suffix == "K" || suffix == "k") shift = 10;
    else if (suffix == "M" || suffix == "m") shift = 20;
    else if (suffix == "G" || suffix == "g") shift = 30;
    else if (!suffix.empty()) throw bad();
    // Twelve digits can still overflow once shifted: with G the largest value that fits is
    // 8589934591. The limit is shifted down instead of the value up, so the test itself cannot
    // overflow.
    if (value > (std::numeric_limits<std::int64_t>::max() >> shift)) throw bad();
    if (value == 0) throw bad();
    // Shifting the limit down loses nothing: a whole number of units fits in the limit exactly
    // when it is no greater than the limit divided by the unit and rounded down.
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
    // Only the last part of the path is judged, so a dot in a folder name, as in media.d/setup,
    // does not count as an extension.
    const std::string name = ExtractFileName(output);
    if (name.find('.') == std::string::npos) return;
    const std::optional<int> number = VolumeNumber(name);
    if (number && *number >= 1 && *number <= kMaxArchiveVolumes) return;
    throw CLI::ValidationError(
        "--output", fmt::format("{} is not a volume name: -o names volume 1 of the archive (NAME or NAME.1, written as "
                                "NAME.1, NAME.2, ...); for one self-extracting program give --sfx LOADER",
                                output));
}

// -o names a file: a name that ends in a folder (`dist/`, `..`) would give
// a hidden `.1` inside it, and a program cannot replace a folder.
void CheckNotAFolder(const std::string& output, bool program) {
    const std::string name = ExtractFileName(output);
    const bool folder = name.empty() || name == "." || name == ".." || (program && platform::DirectoryExists(output));
    if (!folder) return;
    throw CLI::ValidationError("--output", fmt::format("{} is a folder: -o names {} (e.g. {})", output,
                                                       program ? "the program" : "volume 1 of the archive",
                                                       program ? "dist/product.run" : "dist/setup.1"));
}

// The loader beside volume 1 is named by a plain file name, never a path or
// one of the archive's own volumes.
void CheckLoaderName(const std::string& name, const std::string& output) {
    // Backslash and colon are refused on Linux too, where a file name could hold them, so a name
    // is accepted or refused alike on both systems.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
        throw CLI::ValidationError("--loader-name", fmt::format("{} is not a file name (the loader goes beside volume 1)", name));
    // A number alone does no harm; it must also share the base name of the output. With -o
    // media/setup.1, setup.2 is refused because both reduce to setup, while other.2 passes.
    const std::optional<int> number = VolumeNumber(name);
    if (number && ChangeFileExt(name, "") == ChangeFileExt(ExtractFileName(output), ""))
        throw CLI::ValidationError("--loader-name", fmt::format("{} is a volume of the archive itself", name));
}

// The text --file-version stores, as the archive holds it: in the code page, and short enough.
void CheckGivenVersion(const std::string& version, int codePage) {
    // The length is measured after conversion, since a character outside ASCII takes several bytes
    // in the UTF-8 argument but may take fewer in the code page.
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
    // A variable that is set but empty counts as unset and puts no limit on the dates.
    if (text == nullptr || *text == '\0') return std::nullopt;
    const std::string value(text);
    const auto bad = [&] {
        return CLI::ValidationError("SOURCE_DATE_EPOCH", "not a number of seconds since 1970: " + value);
    };
    // The length limit keeps std::stoll from overflowing, and the digit test refuses signs and
    // spaces, which std::stoll would otherwise accept.
    if (value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos) throw bad();
    const std::optional<double> date = platform::FileDateOfUnixTime(std::stoll(value));
    if (!date) throw bad();
    return date;
}

GivenCreateOptions AddCreateOptions(CLI::App& command, CreateOptions& options) {
    CLI::App* cmd = &command;
    cmd->add_option("-o,--output", options.Output,
                    "volume 1 of the archive, e.g. setup.1 (a NAME without .1 becomes NAME.1, NAME.2, ...)")
        ->required()
        ->type_name("FILE");
    auto* volumeSize = cmd->add_option("--volume-size", options.VolumeSize,
                    "largest size of a volume: bytes, or with K, M, G (1440K, 650M); default: one volume")
        ->type_name("SIZE");
    cmd->add_option("--installer", options.Installer, "the file stored first, which the loader starts")
        ->type_name("FILE");
    auto* fileVersion = cmd->add_option("--file-version", options.FileVersion,
                                        "version text stored with every member (at most 22 characters)");
    auto* noFileVersion = cmd->add_flag("--no-file-version", options.NoFileVersion, "store no version with any member");
    fileVersion->excludes(noFileVersion);
    auto* checksums = cmd->add_flag("--checksums", options.Checksums,
                                    "store a CRC-32 with each member, checked by test and extract (the default)");
    auto* noChecksums = cmd->add_flag("--no-checksums", options.NoChecksums, "store no CRC-32");
    checksums->excludes(noChecksums);
    cmd->add_flag("-q,--quiet", options.Quiet,
                  "print nothing but warnings and errors (no member lines, no summary, no progress bar)");
    AddCodePageOption(*cmd, options.CodePage);
    cmd->add_flag("--wait", options.Wait,
                  "the Windows loader waits for the installer, ends with its exit code and removes its "
                  "temporary folder (the Linux loader always does)");
    cmd->add_flag("--keep-folders", options.KeepFolders,
                  "the loader (and qarv extract) write each member under its stored folders inside the folder "
                  "they unpack into, rather than all side by side");
    // The loaders by name, as the table has them: the completion and the
    // manual take them from this help.
    std::string loaderNames;
    for (const NamedLoader& loader : NamedLoaders()) loaderNames += std::string(loader.Name) + ", ";
    cmd->add_option("--sfx", options.Sfx,
                    fmt::format("write one self-extracting program: this loader ({}or a path) followed by the "
                                "archive; -o names the program", loaderNames))
        ->type_name("LOADER");
    cmd->add_option("--loader", options.MediumLoader,
                    fmt::format("write the volumes and, beside volume 1, this loader ({}or a path) bound to them: "
                                "it runs only this medium, each volume checked before it is used", loaderNames))
        ->type_name("LOADER");
    cmd->add_option("--loader-name", options.MediumLoaderName,
                    "with --loader: the loader's file name beside volume 1 (default setup.exe, or setup for a "
                    "Linux loader)")
        ->type_name("NAME");
    cmd->add_option("PATH", options.Paths,
                    "files (stored under their name) and folders (their files, stored relative to the folder)");
    cmd->footer(
        "By default each member stores the fixed file version of its version resource (none when it has none):\n"
        "the version the extract --overwrite version rules compare with an existing file's.\n"
        "With SOURCE_DATE_EPOCH set (seconds since 1970), no stored date is later than that moment:\n"
        "the same sources give the same bytes, touched or not.\n\n"
        "Example: qarv create -o media/setup.1 --volume-size 1440K --installer build/install.exe payload/");
    auto* versionInfo = cmd->add_option("--version-info", options.VersionInfo,
                                        "with --sfx or --loader: the Windows program shows this file's version information "
                                        "(default: the installer's)")
                            ->type_name("FILE");
    auto* noVersionInfo =
        cmd->add_flag("--no-version-info", options.NoVersionInfo, "with --sfx or --loader: keep the loader's own version information");
    versionInfo->excludes(noVersionInfo);
    auto* iconOption = cmd->add_option("--icon", options.Icon, "with --sfx or --loader: the Windows program's icon, every image of it")
                           ->type_name("FILE.ico");
    return {fileVersion, volumeSize, versionInfo, iconOption};
}

void CheckCreateOptions(CreateOptions& options, const GivenCreateOptions& given) {
    // Every value is checked here, before a source is read: a bad one is
    // a usage error, never a failure found after minutes of packing.
    if (given.FileVersion->count() > 0) {
        options.Versions = VersionSource::Given;
        CheckGivenVersion(options.FileVersion, options.CodePage);
    } else if (options.NoFileVersion) {
        options.Versions = VersionSource::None;
    }
    // Volumes are files that are renamed into place; a pipe cannot hold them.
    if (options.Output == "-")
        throw CLI::ValidationError("--output", "an archive is written as files (NAME.1, NAME.2, ...), not to "
                                               "standard output");
    if (options.Output.empty()) throw CLI::ValidationError("--output", "the name is empty");
    CheckNotAFolder(options.Output, !options.Sfx.empty());
    if (options.Sfx.empty()) CheckVolumeName(options.Output);
    if (given.VolumeSize->count() > 0) (void)ParseVolumeSize(options.VolumeSize);
    options.LatestDate = SourceDateEpoch();
    if (!options.Sfx.empty() && !options.MediumLoader.empty())
        throw CLI::ValidationError("--loader", "a self-extracting program carries its own archive: not with --sfx");
    if (!options.MediumLoaderName.empty() && options.MediumLoader.empty())
        throw CLI::ValidationError("--loader-name", "names the loader that --loader writes: give --loader");
    const std::string loaderOption = options.Sfx.empty() ? "--loader" : "--sfx";
    if (!options.Sfx.empty() || !options.MediumLoader.empty()) {
        options.LoaderPath = FindLoader(options.Sfx.empty() ? options.MediumLoader : options.Sfx, loaderOption);
        options.LoaderImage = ReadLoaderImage(options.LoaderPath, loaderOption);
    }
    if (!options.MediumLoader.empty()) {
        if (options.MediumLoaderName.empty()) options.MediumLoaderName = IsWindowsImage(options.LoaderImage) ? "setup.exe" : "setup";
        CheckLoaderName(options.MediumLoaderName, options.Output);
    }
    const bool identity = given.VersionInfo->count() > 0 || options.NoVersionInfo || given.Icon->count() > 0;
    if (identity && options.LoaderImage.empty())
        throw CLI::ValidationError("--sfx", "--version-info, --no-version-info and --icon change the loader: give --sfx "
                                            "or --loader");
    if ((given.VersionInfo->count() > 0 || given.Icon->count() > 0) && !IsWindowsImage(options.LoaderImage))
        throw CLI::ValidationError(loaderOption, options.LoaderPath + " is no Windows loader: only a Windows program "
                                                                      "carries version information and an icon");
    if (given.VersionInfo->count() > 0) options.VersionResource = ReadVersionInfoOption(options.VersionInfo);
    if (given.Icon->count() > 0) options.IconFile = ReadIconOption(options.Icon);
    if (!options.Sfx.empty() && !options.VolumeSize.empty())
        throw CLI::ValidationError("--volume-size", "a self-extracting program holds one volume: not with --sfx");
    if (options.Paths.empty() && options.Installer.empty())
        throw CLI::ValidationError("PATH", "give the files or folders to archive (or at least --installer)");
}

}  // namespace qarv::tool
