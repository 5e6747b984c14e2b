#include "sfx.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "archive/component/embedded_archive.hpp"
#include "archive/medium/loader_manifest.hpp"
#include "commands.hpp"
#include "platform/byte_source.hpp"
#include "platform/process_path.hpp"
#include "version/file_version_block.hpp"
#include "image/pe_image.hpp"
#include "image/program_layout.hpp"
#include "image/identity_resources.hpp"
#include "image/resource_writer.hpp"
#include "version/pe_version_reader.hpp"

namespace qarv::tool {
namespace {

namespace fs = std::filesystem;

// The image is held in memory while the archive is written behind it; a
// loader is a few hundred KB, so anything this large is not one.
constexpr std::uint64_t kMaxLoaderImage = 64 << 20;

bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

const std::vector<NamedLoader>& NamedLoaders() {
    static const std::vector<NamedLoader> loaders = {
        {"windows", "setup-windows-x86_64.exe", "setup.exe", "mingw64", "setup.exe"},
        {"windows-i686", "setup-windows-i686.exe", "i686/setup.exe", "mingw32", "setup.exe"},
        {"linux", "setup-linux", "", "default", "setup"},
        {"linux-aarch64", "setup-linux-aarch64", "", "linux-aarch64", "setup"},
        {"linux-armhf", "setup-linux-armhf", "", "linux-armhf", "setup"},
        {"linux-riscv64", "setup-linux-riscv64", "", "linux-riscv64", "setup"},
    };
    return loaders;
}

std::string FindLoader(const std::string& nameOrPath, const std::string& option) {
    const NamedLoader* named = nullptr;
    for (const NamedLoader& loader : NamedLoaders())
        if (nameOrPath == loader.Name) named = &loader;
    if (named == nullptr) {
        if (!IsFile(nameOrPath)) throw CLI::ValidationError(option, "cannot find the loader " + nameOrPath);
        return nameOrPath;
    }

    std::vector<fs::path> places;
    if (const char* dir = std::getenv("QARV_LOADER_DIR"); dir != nullptr && *dir != '\0')
        places.push_back(fs::path(dir) / named->InstalledName);
    const std::string self = platform::ProgramFilePath();
    if (!self.empty()) {
        const fs::path bin = fs::path(self).parent_path();
        places.push_back(bin.parent_path() / "lib" / "qarv" / "loaders" / named->InstalledName);
        if (*named->ZipName != '\0') places.push_back(bin / named->ZipName);
    }
#ifdef QARV_BUILD_TREE_FROM_PROGRAM
    // Run from its build tree (the folder with the build's cache), the tool
    // also finds the loaders built there: its own build's first (the native
    // loader), then the preset's that builds each loader.
    if (!self.empty()) {
        const fs::path buildTree = (fs::path(self).parent_path() / QARV_BUILD_TREE_FROM_PROGRAM).lexically_normal();
        if (IsFile(buildTree / "CMakeCache.txt")) {
            if (std::string(named->Name) == "linux" && !QARV_BUILD_TREE_IS_CROSS)
                places.push_back(buildTree / "src" / "loader" / named->BuiltName);
            places.push_back((buildTree / QARV_SOURCE_TREE_FROM_BUILD_TREE / "build" / named->BuildPreset / "src" /
                              "loader" / named->BuiltName)
                                 .lexically_normal());
        }
    }
#endif
    std::string looked;
    for (const fs::path& place : places) {
        if (IsFile(place)) return place.string();
        looked += "\n  " + place.string();
    }
    throw ToolError(fmt::format("cannot find the {} loader; looked for it in:{}", named->Name, looked));
}

std::vector<std::uint8_t> ReadLoaderImage(const std::string& loaderPath, const std::string& option) {
    // Only the loader's program image is taken: whatever follows it in its
    // file (a signature, an archive of its own) would hide the new archive.
    std::vector<std::uint8_t> image;
    {
        platform::FileSource loader(loaderPath);
        const std::optional<std::uint64_t> end = ProgramImageEnd(loader);
        if (!end)
            throw CLI::ValidationError(option, loaderPath + " is not a loader program (no Windows or Linux program headers)");
        if (*end > kMaxLoaderImage)
            throw CLI::ValidationError(option, fmt::format("{} is not a loader program: its image of {} bytes is larger "
                                                            "than any loader",
                                                            loaderPath, *end));
        image.resize(static_cast<std::size_t>(*end));
        if (!loader.ReadAt(0, image)) throw ToolError("cannot read the loader " + loaderPath);
    }
    // A Windows image is laid out again and its checksum computed over the
    // product: headers that do not add up are refused before any of that.
    platform::MemorySource source(image);
    if (const std::optional<PeImage> pe = PeImage::Read(source))
        if (const std::optional<std::string> malformed = pe->Malformation())
            throw CLI::ValidationError(option, loaderPath + " is not a loader program: " + *malformed);
    // The table itself is left behind with the rest of the file.
    return WithoutSignatureEntry(std::move(image));
}

bool IsWindowsImage(const std::vector<std::uint8_t>& image) {
    platform::MemorySource source(image);
    return PeImage::Read(source).has_value();
}

std::vector<std::uint8_t> ReadVersionInfoOption(const std::string& file) {
    if (!IsFile(file)) throw CLI::ValidationError("--version-info", "cannot find " + file);
    std::vector<std::uint8_t> resource = ReadPeVersionResource(file);
    if (resource.empty()) throw CLI::ValidationError("--version-info", file + " has no version information");
    if (!IsVersionResource(resource))
        throw ToolError(fmt::format("--version-info: the version information of {} cannot be read", file));
    return resource;
}

std::vector<std::uint8_t> ReadIconOption(const std::string& file) {
    if (!IsFile(file)) throw CLI::ValidationError("--icon", "cannot find " + file);
    platform::FileSource source(file);
    // An icon of every size Windows shows is well under a megabyte; the cap
    // keeps a wrong file from being read whole.
    constexpr std::uint64_t kMaxIconFile = 16 << 20;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), kMaxIconFile)));
    if (source.Size() > kMaxIconFile || !source.ReadAt(0, bytes) || !IsIconFile(bytes))
        throw CLI::ValidationError("--icon", file + " is not an icon file (.ico)");
    return bytes;
}

std::vector<std::uint8_t> WithProductIdentity(const std::vector<std::uint8_t>& loaderImage, const std::string& loaderPath,
                                              const std::vector<std::uint8_t>& versionResource,
                                              const std::vector<std::uint8_t>& ico) {
    if (versionResource.empty() && ico.empty()) return loaderImage;
    platform::MemorySource source(loaderImage);
    std::optional<ResourceTree> tree = ResourceTree::Read(source);
    if (!tree) throw ToolError("cannot change the loader " + loaderPath + ": its resources are malformed");
    if (!versionResource.empty()) SetVersionResource(*tree, versionResource);
    if (!ico.empty() && !SetIcon(*tree, ico))
        throw ToolError("cannot change the loader " + loaderPath + ": it has no room for the icon's images");
    Outcome<std::vector<std::uint8_t>> image = ReplaceResources(loaderImage, *tree);
    if (!image) throw ToolError("cannot change the loader " + loaderPath + ": " + image.Reason());
    return std::move(*image);
}

}  // namespace qarv::tool
