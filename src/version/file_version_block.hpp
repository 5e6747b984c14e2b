#pragma once
// A file's version information by translation: a string table is kept per
// language and code page, and real files seldom carry the one TVersionResource
// asks for by default (US English, 1252). Like Explorer's Details page, a
// reader can take the translations the file itself lists.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/version_library.hpp"
#include "version/TVersionInfo.hpp"
#include "version/version_info_reader.hpp"
#include "version/own_version_library.hpp"

namespace qarv {

class FileVersionBlock {
public:
    // Nothing when the file has no (readable) version information, the fixed
    // information included. The library must outlive the block.
    [[nodiscard]] static std::optional<FileVersionBlock> Read(
        const std::string& fileName, const platform::VersionLibrary& library = DefaultVersionLibrary());

    // The translations the file lists, in its order; when it lists none, the
    // usual ones that have a string table.
    [[nodiscard]] std::vector<Translation> Translations();
    // The properties of the fixed information alone.
    [[nodiscard]] const TVersionInfo& FixedInfo() const noexcept { return fixedInfo_; }
    // The fixed information and the string table of `translation`.
    [[nodiscard]] TVersionInfo InfoFor(const Translation& translation);

private:
    FileVersionBlock(const platform::VersionLibrary& library, std::vector<std::uint8_t> block, TVersionInfo fixedInfo)
        : library_(&library), block_(std::move(block)), fixedInfo_(std::move(fixedInfo)) {}

    const platform::VersionLibrary* library_;
    // The library may write into it while it answers queries.
    std::vector<std::uint8_t> block_;
    TVersionInfo fixedInfo_;
};

// Whether `resource` (the data of a version resource, as
// ReadPeVersionResource gives it) is version information a reader shows: a
// version block that holds the fixed information with its signature.
[[nodiscard]] bool IsVersionResource(std::span<const std::uint8_t> resource);

// The fixed file version of `fileName` ("a.b.c.d"), as the default library
// reads it; empty when it has none.
[[nodiscard]] std::string FixedFileVersion(const std::string& fileName);

}  // namespace qarv
