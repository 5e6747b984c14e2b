#include "bound_loader.hpp"

#include <fmt/core.h>

#include <filesystem>

#include "archive/format/archive_format.hpp"
#include "archive/component/medium_check.hpp"
#include "archive/medium/loader_manifest.hpp"
#include "commands.hpp"
#include "image/elf_image.hpp"
#include "image/program_layout.hpp"
#include "output.hpp"
#include "platform/byte_source.hpp"
#include "system_paths.hpp"
#include "util/paths.hpp"
#include "util/strings.hpp"

namespace qarv::tool {
namespace {

namespace fs = std::filesystem;

// Loaders are a few hundred KB: larger files are not read for a record.
constexpr std::uintmax_t kLargestLoader = 64 << 20;

// Whether the file starts as a Windows or Linux program does: a file that
// does not is no loader at all (a user's script, a text).
bool LooksLikeProgram(platform::ByteSource& file) {
    std::uint8_t start[2] = {};
    if (IsElfFile(file)) return true;
    return file.ReadAt(0, start) && start[0] == 'M' && start[1] == 'Z';
}

// The names create --loader gives a loader by default: a file of that name
// that is no program is worth a word, any other file beside the volumes is not.
bool HasLoaderName(const std::string& path) {
    const std::string name = FoldName(ExtractFileName(path));
    return name == "SETUP" || name == "SETUP.EXE";
}

// The record of the medium that a program carries, as its loader would read
// it: a program whose image is cut (the loader would not even start) or
// whose record is malformed is refused with the reason.
Outcome<std::optional<MediumManifest>> ReadLoaderRecord(platform::FileSource& file) {
    using Read = Outcome<std::optional<MediumManifest>>;
    if (!ReadProgramLayout(file)) return Read::Failure("its image is cut or its headers do not hold together");
    return ReadProgramManifest(file);
}

}  // namespace

// A name without a volume number gives an empty optional, which never equals 1.
bool IsVolumeOne(const std::string& archive) { return VolumeNumber(ExtractFileName(archive)) == 1; }

std::vector<BoundLoader> FindBoundLoaders(const std::string& volume1Path, RefusingLoader refusing) {
    std::vector<BoundLoader> found;
    const std::string folder = ExtractFilePath(volume1Path);
    std::error_code error;
    fs::directory_iterator entries(PathOf(folder.empty() ? "." : folder), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code entryError;
        if (!entries->is_regular_file(entryError) || entries->file_size(entryError) > kLargestLoader) continue;
        const std::string path = folder + SystemTextOf(entries->path().filename());
        if (VolumeNumber(ExtractFileName(path)).has_value()) continue;  // volumes are no loaders
        platform::FileSource file(path);
        if (!LooksLikeProgram(file)) {
            if (HasLoaderName(path))
                Print(stderr, "qarv: warning: {} is not a loader program; the medium is not held to it\n", Shown(path));
            continue;
        }
        // A loader that cannot read its own record refuses the medium: so does test.
        const Outcome<std::optional<MediumManifest>> record = ReadLoaderRecord(file);
        if (!record) {
            const std::string problem = fmt::format("{}: {}: this loader refuses the medium", Shown(path), record.Reason());
            if (refusing == RefusingLoader::Fails) throw ToolError(problem);
            Print(stderr, "qarv: warning: {}\n", problem);
            continue;
        }
        if (*record && (*record)->Kind == MediumKind::Volumes) found.push_back({path, **record});
    }
    return found;
}

std::unique_ptr<MediumCheck> BindToLoader(TQarvCompress& archive, const BoundLoader& loader) {
    if (loader.Manifest.Form != RecordForm::BlockLists) return nullptr;
    try {
        auto check = std::make_unique<MediumCheck>(loader.Manifest, loader.Path);
        check->BindVolumes(archive, archive.CompressedFile());
        return check;
    } catch (const EMediumMismatch& e) {
        throw ToolError(fmt::format("{} (as {} records the medium)", e.Message, loader.Path));
    }
}

BoundLoader ReadBoundLoader(const std::string& path) {
    platform::FileSource file(path);
    if (file.Size() == 0) throw ToolError(fmt::format("--loader: cannot read {}", path));
    const Outcome<std::optional<MediumManifest>> record =
        LooksLikeProgram(file) ? ReadLoaderRecord(file) : std::optional<MediumManifest>();
    if (!record) throw ToolError(fmt::format("--loader: {}: {}", path, record.Reason()));
    if (!*record || (*record)->Kind != MediumKind::Volumes)
        throw ToolError(fmt::format("--loader: {} records no medium of volumes", path));
    return {path, **record};
}

}  // namespace qarv::tool
