#include "sfx.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "archive/embedded_archive.hpp"
#include "commands.hpp"
#include "platform/TFileStream.hpp"
#include "platform/byte_source.hpp"
#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/process_path.hpp"
#include "platform/temporary_file.hpp"

namespace qarv::tool {
namespace {

namespace fs = std::filesystem;

// The archive's temporary carries a random tag so that two runs on one folder keep apart.
std::string TemporaryArchiveName(const std::string& output) {
    static const unsigned tag = std::random_device{}();
    const fs::path out(output);
    return (out.parent_path() / fmt::format(".{}.archive-{:08x}", out.filename().string(), tag)).string();
}

bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Appends the first `length` bytes of the file at `path` to `out`, or all of
// it without a length; `what` names the file when it cannot be read. A
// failed write raises EFWriteError for the caller, who names the output.
void Append(platform::TFileStream& out, const std::string& path, std::optional<std::uint64_t> length, const std::string& what) {
    std::vector<std::uint8_t> buffer(1 << 16);
    std::uint64_t left = length.value_or(UINT64_MAX);
    try {
        platform::TFileStream in(path, platform::FileMode::OpenReadShared);
        while (left > 0) {
            const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            const std::size_t got = in.Read(buffer.data(), chunk);
            out.Write(buffer.data(), got);
            left -= got;
            if (got < chunk) break;  // the end of the file
        }
    } catch (const platform::EFOpenError& e) {
        throw ToolError("cannot read " + what + ": " + e.Reason);
    } catch (const platform::EFReadError& e) {
        throw ToolError("cannot read " + what + ": " + e.Reason);
    }
    if (length && left > 0) throw ToolError("cannot read " + what + ": it ends before its program image does");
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
    : loaderPath_(std::move(loaderPath)), output_(std::move(output)) {
    // The writer names volume 1 with the extension ".1".
    archivePath_ = TemporaryArchiveName(output_) + ".1";
    archiveSlot_ = platform::RegisterTemporaryFile(archivePath_);
}

SelfExtractingOutput::~SelfExtractingOutput() {
    (void)platform::RemoveFile(archivePath_);
    platform::UnregisterTemporaryFile(archiveSlot_);
}

bool SelfExtractingOutput::ForLinux() const {
    platform::FileSource loader(loaderPath_);
    std::array<std::uint8_t, 4> magic{};
    return loader.ReadAt(0, magic) && magic == std::array<std::uint8_t, 4>{0x7F, 'E', 'L', 'F'};
}

void SelfExtractingOutput::Finish() {
    // Only the loader's program image is copied: whatever follows it in its
    // file (a signature, an archive of its own) would hide the new archive.
    std::optional<std::uint64_t> imageEnd;
    {
        platform::FileSource loader(loaderPath_);
        imageEnd = ProgramImageEnd(loader);
    }
    if (!imageEnd) throw ToolError(loaderPath_ + " is not a loader program (no Windows or Linux program headers)");

    std::unique_ptr<platform::TemporaryFile> program;
    try {
        program = std::make_unique<platform::TemporaryFile>(output_);
    } catch (const platform::EFCreateError& e) {
        throw ToolError("cannot create " + output_ + ": " + e.Reason);
    }
    {
        const std::unique_ptr<platform::TFileStream> out = program->TakeStream();
        try {
            Append(*out, loaderPath_, *imageEnd, "the loader " + loaderPath_);
            Append(*out, archivePath_, std::nullopt, archivePath_);
            // On the device before it takes the earlier program's place.
            out->Sync();
            out->Close();
        } catch (const platform::EFWriteError& e) {
            throw ToolError("cannot write " + output_ + ": " + e.Reason);
        }
    }
    std::error_code error;
    fs::permissions(program->Path(),
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec | fs::perms::owner_read |
                        fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::add, error);
    if (error) throw ToolError("cannot make " + program->Path() + " executable: " + error.message());
    std::string reason;
    if (!program->Commit(reason)) throw ToolError("cannot replace " + output_ + ": " + reason);
}

}  // namespace qarv::tool
