#include "bound_loader.hpp"

#include <fmt/core.h>

#include <filesystem>

#include "archive/format/archive_format.hpp"
#include "archive/component/medium_check.hpp"
#include "archive/medium/loader_manifest.hpp"
#include "commands.hpp"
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

}  // namespace

bool IsVolumeOne(const std::string& archive) { return VolumeNumber(ExtractFileName(archive)) == 1; }

std::vector<BoundLoader> FindBoundLoaders(const std::string& volume1Path) {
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
        const Outcome<std::optional<MediumManifest>> record = ReadProgramManifest(file);
        if (!record) {
            Print(stderr, "qarv: warning: {}: {}\n", Shown(path), record.Reason());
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
    const Outcome<std::optional<MediumManifest>> record = ReadProgramManifest(file);
    if (!record) throw ToolError(fmt::format("--loader: {}: {}", path, record.Reason()));
    if (!*record || (*record)->Kind != MediumKind::Volumes)
        throw ToolError(fmt::format("--loader: {} records no medium of volumes", path));
    return {path, **record};
}

}  // namespace qarv::tool
