#pragma once
// qarv create --sfx: one program made of a loader followed by a one-volume
// archive, which the archive writer writes in one pass. The program records
// its archive's place, size and SHA-256 in its own image (loader_manifest.hpp).
#include <cstdint>
#include <string>
#include <vector>

namespace qarv::tool {

// The loaders that --sfx knows by name, and the file names under which the
// packages install them.
struct NamedLoader {
    const char* Name;           // windows, windows-i686, linux, linux-aarch64, ...
    const char* InstalledName;  // in <prefix>/lib/qarv/loaders/
    const char* ZipName;        // beside qarv.exe in the Windows .zip; empty: none
    const char* BuildPreset;    // the preset whose build tree holds it
    const char* BuiltName;      // in build/<preset>/src/loader/
};
[[nodiscard]] const std::vector<NamedLoader>& NamedLoaders();

// The loader file for a name or a path: a path is used as given; a name is
// looked up in $QARV_LOADER_DIR, the installed loaders beside this program,
// the Windows .zip's layout and the build tree, in that order. A ToolError
// lists every place looked at when none holds it; a path that names no file
// is a usage error on `option` (CLI::ValidationError).
[[nodiscard]] std::string FindLoader(const std::string& nameOrPath, const std::string& option = "--sfx");

// The program image of the loader at `loaderPath`, as its headers describe
// it, without a signature of its own: what goes in front of the archive, or
// beside the volumes. A file that is not a program is a usage error on
// `option` (CLI::ValidationError).
[[nodiscard]] std::vector<std::uint8_t> ReadLoaderImage(const std::string& loaderPath, const std::string& option = "--sfx");

// Whether the image is a Windows program, whose resources can carry the product's identity.
[[nodiscard]] bool IsWindowsImage(const std::vector<std::uint8_t>& image);

// The version resource of FILE for --version-info: a usage error when it has none.
[[nodiscard]] std::vector<std::uint8_t> ReadVersionInfoOption(const std::string& file);
// The bytes of an .ico file for --icon: a usage error when it is not one.
[[nodiscard]] std::vector<std::uint8_t> ReadIconOption(const std::string& file);

// The Windows loader image with the product's identity: `versionResource`
// (a whole VS_VERSIONINFO) in place of the loader's own when not empty, and
// the icon `ico` in place of its icon when not empty. The manifest and every
// other resource stay. A ToolError names the loader when its image cannot
// take the change.
[[nodiscard]] std::vector<std::uint8_t> WithProductIdentity(const std::vector<std::uint8_t>& loaderImage,
                                                            const std::string& loaderPath,
                                                            const std::vector<std::uint8_t>& versionResource,
                                                            const std::vector<std::uint8_t>& ico);

}  // namespace qarv::tool
