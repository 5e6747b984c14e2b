#include "sfx.hpp"

#include <fmt/core.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "archive/embedded_archive.hpp"
#include "commands.hpp"
#include "platform/byte_source.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/process_path.hpp"

namespace qarv::tool {
namespace {

namespace fs = std::filesystem;

// Temporaries carry a random tag so that two runs on one folder keep apart.
std::string TemporaryName(const std::string& output, const char* kind) {
    static const unsigned tag = std::random_device{}();
    const fs::path out(output);
    return (out.parent_path() / fmt::format(".{}.{}-{:08x}", out.filename().string(), kind, tag)).string();
}

void RemoveQuietly(const std::string& path) {
    std::error_code ignored;
    if (!path.empty()) fs::remove(path, ignored);
}

bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Copies [0, length) of `from` to `to`, then all of `rest`.
void WriteProgram(const std::string& loaderPath, std::uint64_t length, const std::string& archivePath,
                  const std::string& to) {
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError("cannot create " + to);
    std::ifstream loader(loaderPath, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    while (length > 0 && loader) {
        const auto chunk = static_cast<std::streamsize>(std::min<std::uint64_t>(length, buffer.size()));
        loader.read(buffer.data(), chunk);
        if (loader.gcount() != chunk) throw ToolError("cannot read the loader " + loaderPath);
        out.write(buffer.data(), chunk);
        length -= static_cast<std::uint64_t>(chunk);
    }
    std::ifstream archive(archivePath, std::ios::binary);
    if (!archive) throw ToolError("cannot read " + archivePath);
    out << archive.rdbuf();
    out.flush();
    if (!out) throw ToolError("cannot write " + to);
}

}  // namespace

const std::vector<NamedLoader>& NamedLoaders() {
    static const std::vector<NamedLoader> loaders = {
        {"windows", "setup-windows-x86_64.exe", "setup.exe", "mingw64", "setup.exe"},
        {"windows-i686", "setup-windows-i686.exe", "i686/setup.exe", "mingw32", "setup.exe"},
        {"linux", "setup-linux", "", "default", "setup"},
    };
    return loaders;
}

std::string FindLoader(const std::string& nameOrPath) {
    const NamedLoader* named = nullptr;
    for (const NamedLoader& loader : NamedLoaders())
        if (nameOrPath == loader.Name) named = &loader;
    if (named == nullptr) {
        if (!IsFile(nameOrPath)) throw ToolError("cannot find the loader " + nameOrPath);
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
#ifdef QARV_BUILD_TREE
    // A build tree: the tool's own build first (the native loader), then the
    // preset that builds each loader.
    if (std::string(named->Name) == "linux" && !QARV_BUILD_TREE_IS_CROSS)
        places.push_back(fs::path(QARV_BUILD_TREE) / "src" / "loader" / named->BuiltName);
    places.push_back(fs::path(QARV_SOURCE_TREE) / "build" / named->BuildPreset / "src" / "loader" / named->BuiltName);
#endif
    std::string looked;
    for (const fs::path& place : places) {
        if (IsFile(place)) return place.string();
        looked += "\n  " + place.string();
    }
    throw ToolError(fmt::format("cannot find the {} loader; looked for it in:{}", named->Name, looked));
}

SelfExtractingOutput::SelfExtractingOutput(std::string loaderPath, std::string output)
    : FLoaderPath(std::move(loaderPath)), FOutput(std::move(output)) {
    // The writer names volume 1 with the extension ".1".
    FArchivePath = TemporaryName(FOutput, "archive") + ".1";
    FArchiveSlot = platform::RegisterTemporaryFile(FArchivePath);
}

SelfExtractingOutput::~SelfExtractingOutput() {
    RemoveQuietly(FArchivePath);
    RemoveQuietly(FProgramTemp);
    platform::UnregisterTemporaryFile(FArchiveSlot);
    platform::UnregisterTemporaryFile(FProgramSlot);
}

void SelfExtractingOutput::Finish() {
    // Only the loader's program image is copied: whatever follows it in its
    // file (a signature, an archive of its own) would hide the new archive.
    std::optional<std::uint64_t> imageEnd;
    {
        platform::FileSource loader(FLoaderPath);
        imageEnd = ProgramImageEnd(loader);
    }
    if (!imageEnd) throw ToolError(FLoaderPath + " is not a loader program (no Windows or Linux program headers)");

    FProgramTemp = TemporaryName(FOutput, "program");
    FProgramSlot = platform::RegisterTemporaryFile(FProgramTemp);
    WriteProgram(FLoaderPath, *imageEnd, FArchivePath, FProgramTemp);
    std::error_code error;
    fs::permissions(FProgramTemp,
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec | fs::perms::owner_read |
                        fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::add, error);
    if (error) throw ToolError("cannot make " + FProgramTemp + " executable: " + error.message());
    // Renamed and forgotten in one step: an interrupt in between would
    // delete the finished program.
    const platform::TInterruptGuard guard;
    fs::rename(FProgramTemp, FOutput, error);
    if (error) throw ToolError("cannot replace " + FOutput + ": " + error.message());
    FProgramTemp.clear();
    platform::UnregisterTemporaryFile(FProgramSlot);
    FProgramSlot = -1;
}

}  // namespace qarv::tool
